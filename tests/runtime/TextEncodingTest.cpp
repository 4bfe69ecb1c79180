#include "runtime/TextEncoding.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(IsValidUtf8, AcceptsOnlyWellFormedText) {
  const struct {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ASCII [X]++", true},
      {"日本語テキスト", true},
      {"\xF0\x9F\x8C\xB2", true},  // U+1F332, four bytes
      {"\xEF\xBB\xBF"
       "5",
       true},                       // a byte-order mark is text too
      {"\xC0\x80", false},          // overlong NUL
      {"\xE0\x80\xAF", false},      // overlong '/'
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xE6\x97", false},          // cut short
      {"\x80", false},              // lone continuation byte
      {"\x93\xfa\x96\x7b", false},  // Shift-JIS 日本
  };
  for (const auto& c : cases) EXPECT_EQ(rtl::IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(DecodeText, ShowsEachEncodingAndMarksWhatDoesNotDecode) {
  using enum rtl::TextEncoding;
  const struct {
    std::string bytes;
    rtl::TextEncoding encoding;
    std::string text;
  } cases[] = {
      {"F=", Utf8, "F="},
      {"日本", Utf8, "日本"},
      {"caf\xe9", Utf8, "caf\xEF\xBF\xBD"},
      {"\xed\xa0\x80x", Utf8, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx"},  // a surrogate, byte by byte
      {"F=", Cp932, "F="},
      {"\x93\xfa\x96\x7b", Cp932, "日本"},
      {"X=\x83\x65\x83\x58\x83\x67", Cp932, "X=テスト"},
      {"\x83\x5d", Cp932, "ゾ"},
      {"F=\xc3\xbd", Cp932, "F=ﾃｽ"},      // also valid UTF-8, but not in a CP932 file
      {"\xb1\xb2", Cp932, "ｱｲ"},          // half-width katakana
      {"\x81\x60", Cp932, "～"},          // CP932's wave dash is U+FF5E, not U+301C
      {"\x87\x40", Cp932, "①"},           // NEC special row, only in CP932
      {"a\x93", Cp932, "a\xEF\xBF\xBD"},  // lead byte cut off at the end
      {"\xff"
       "b",
       Cp932,
       "\xEF\xBF\xBD"
       "b"},  // no CP932 byte
  };
  for (const auto& c : cases) EXPECT_EQ(rtl::DecodeText(c.bytes, c.encoding), c.text) << c.bytes;
}

TEST(EncodeText, GivesTheBytesOrNothingWhenACharacterDoesNotFit) {
  using enum rtl::TextEncoding;
  const struct {
    std::string text;
    rtl::TextEncoding encoding;
    std::optional<std::string> bytes;
  } cases[] = {
      {"F=ゾ", Utf8, "F=ゾ"},
      {"한", Utf8, "한"},
      {"F=ゾ", Cp932, "F=\x83\x5d"},
      {"ｱ①～", Cp932, "\xb1\x87\x40\x81\x60"},
      {"", Cp932, ""},
      {"F=한", Cp932, std::nullopt},  // Hangul has no CP932 form
      {"\xF0\x9F\x98\x80", Cp932, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(rtl::EncodeText(c.text, c.encoding), c.bytes) << c.text;
}

TEST(EncodingOfLines, OneLineThatIsNoUtf8MakesTheFileCp932) {
  using enum rtl::TextEncoding;
  EXPECT_EQ(rtl::EncodingOfLines(std::vector<std::string>{}), Utf8);
  EXPECT_EQ(rtl::EncodingOfLines(std::vector<std::string>{"5", "日本", ""}), Utf8);
  EXPECT_EQ(rtl::EncodingOfLines(std::vector<std::string>{"F=\xc3\xbd"}), Utf8);
  EXPECT_EQ(rtl::EncodingOfLines(std::vector<std::string>{"F=\xc3\xbd", "\x83\x5d"}), Cp932);
  EXPECT_EQ(rtl::EncodingOfLines(std::vector<std::string>{"日本", "caf\xe9"}), Cp932);
}

}  // namespace
