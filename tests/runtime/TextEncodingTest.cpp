#include "runtime/TextEncoding.h"

#include <gtest/gtest.h>

namespace {

TEST(IsValidUtf8, AcceptsOnlyWellFormedText) {
  const struct {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ASCII [X]++", true},
      {"日本語テキスト", true},
      {"\xF0\x9F\x8C\xB2", true},           // U+1F332, four bytes
      {"\xEF\xBB\xBF" "5", true},           // a byte-order mark is text too
      {"\xC0\x80", false},                  // overlong NUL
      {"\xE0\x80\xAF", false},              // overlong '/'
      {"\xED\xA0\x80", false},              // surrogate
      {"\xF4\x90\x80\x80", false},          // above U+10FFFF
      {"\xE6\x97", false},                  // cut short
      {"\x80", false},                      // lone continuation byte
      {"\x93\xfa\x96\x7b", false},          // Shift-JIS 日本
  };
  for (const auto& c : cases) EXPECT_EQ(rtl::IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(TextToUtf8, KeepsUtf8AndDecodesCp932) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"F=", "F="},
      {"日本", "日本"},
      {"\x93\xfa\x96\x7b", "日本"},
      {"X=\x83\x65\x83\x58\x83\x67", "X=テスト"},
      {"\xb1\xb2", "ｱｲ"},                   // half-width katakana
      {"\x81\x60", "～"},                   // CP932's wave dash is U+FF5E, not U+301C
      {"\x87\x40", "①"},                    // NEC special row, only in CP932
      {"a\x93", "a\xEF\xBF\xBD"},           // lead byte cut off at the end
      {"\xff" "b", "\xEF\xBF\xBD" "b"},     // no CP932 byte
  };
  for (const auto& c : cases) EXPECT_EQ(rtl::TextToUtf8(c.bytes), c.text) << c.bytes;
}

}  // namespace
