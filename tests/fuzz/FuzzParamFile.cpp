// Fuzz target: the parameter-file reader and the text decoding behind it. Any
// bytes either load as the reading rules say or fail on line 1 with the exact
// message before anything is set; what loads saves and loads back the same.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ParamFile.h"
#include "runtime/Errors.h"
#include "runtime/TextEncoding.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/NumberGrammar.h"

namespace {

constexpr int LineCount = 11;

// Keeps what a load hands over and checks the order: depth, then fields 0 to 9.
class RecordingSink : public ParamSink {
 public:
  void SetEncoding(rtl::TextEncoding encoding) override {
    FUZZ_CHECK(!encoding_ && !depth_, "the encoding came twice or after the depth");
    encoding_ = encoding;
  }
  void SetDepth(std::int32_t depth) override {
    FUZZ_CHECK(encoding_.has_value(), "the depth came before the encoding");
    FUZZ_CHECK(!depth_ && fields_.empty(), "the depth came twice or after a field");
    depth_ = depth;
  }
  void SetField(int index, const std::string& text) override {
    FUZZ_CHECK(depth_.has_value(), "a field came before the depth");
    FUZZ_CHECK(index == static_cast<int>(fields_.size()), "fields out of order");
    fields_.push_back(text);
  }
  bool Untouched() const { return !encoding_ && !depth_ && fields_.empty(); }
  std::optional<rtl::TextEncoding> Encoding() const { return encoding_; }
  std::optional<std::int32_t> Depth() const { return depth_; }
  const std::vector<std::string>& Fields() const { return fields_; }

 private:
  std::optional<rtl::TextEncoding> encoding_;
  std::optional<std::int32_t> depth_;
  std::vector<std::string> fields_;
};

// The reading rules: LF ends a line, every CR is dropped, Ctrl-Z ends the
// text of its line, and lines past the end are empty.
std::array<std::string, LineCount> ExpectedLines(std::string_view bytes) {
  std::array<std::string, LineCount> lines;
  std::size_t at = 0;
  for (auto& line : lines) {
    bool ended = false;
    for (; at < bytes.size() && bytes[at] != '\n'; ++at) {
      if (bytes[at] == '\x1a') ended = true;
      if (!ended && bytes[at] != '\r') line += bytes[at];
    }
    if (at < bytes.size()) ++at;
  }
  return lines;
}

// Strict UTF-8, written from the standard's table of well-formed sequences.
bool WellFormedUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xBF;
    if (b < 0x80) {
      i += 1;
      continue;
    }
    if (b >= 0xC2 && b <= 0xDF) length = 2;
    else if (b == 0xE0) length = 3, low = 0xA0;
    else if (b == 0xED) length = 3, high = 0x9F;
    else if (b >= 0xE1 && b <= 0xEF) length = 3;
    else if (b == 0xF0) length = 4, low = 0x90;
    else if (b >= 0xF1 && b <= 0xF3) length = 4;
    else if (b == 0xF4) length = 4, high = 0x8F;
    else return false;
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return false;
    }
    i += length;
  }
  return true;
}

void CheckDecoding(std::string_view line) {
  const bool wellFormed = WellFormedUtf8(line);
  FUZZ_CHECK(rtl::IsValidUtf8(line) == wellFormed, "IsValidUtf8 disagrees with the UTF-8 table");
  for (const rtl::TextEncoding encoding : {rtl::TextEncoding::Utf8, rtl::TextEncoding::Cp932}) {
    const std::string decoded = rtl::DecodeText(line, encoding);
    FUZZ_CHECK(WellFormedUtf8(decoded), "a decoded line is no UTF-8");
    // What is shown encodes again; valid UTF-8 shows as it is.
    FUZZ_CHECK(rtl::EncodeText(decoded, rtl::TextEncoding::Utf8) == decoded, "UTF-8 does not encode as it is");
    if (wellFormed && encoding == rtl::TextEncoding::Utf8)
      FUZZ_CHECK(decoded == line, "valid UTF-8 changed in decoding");
  }
}

rtl::TextEncoding EncodingOf(const std::array<std::string, LineCount>& lines) {
  for (const auto& line : lines)
    if (!WellFormedUtf8(line)) return rtl::TextEncoding::Cp932;
  return rtl::TextEncoding::Utf8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto lines = ExpectedLines(bytes);
  for (const auto& line : lines) CheckDecoding(line);

  RecordingSink sink;
  try {
    ReadParamFile(bytes, sink);
  } catch (const rtl::EConvertError& error) {
    FUZZ_CHECK(!grammar::IntegerValue(lines[0]), "an integer first line was refused");
    FUZZ_CHECK(sink.Untouched(), "a refused file changed the sink");
    FUZZ_CHECK(error.Message() == "'" + rtl::DecodeText(lines[0], EncodingOf(lines)) + "' は整数ではありません",
               "message for line 1");
    return 0;
  }
  FUZZ_CHECK(sink.Depth() == grammar::IntegerValue(lines[0]), "depth differs from line 1");
  FUZZ_CHECK(sink.Fields().size() == LineCount - 1, "not all ten fields were set");
  std::array<std::string, LineCount - 1> fields;
  for (int i = 0; i < LineCount - 1; ++i) {
    fields[i] = sink.Fields()[i];
    FUZZ_CHECK(fields[i] == lines[i + 1], "a field differs from the bytes of its line");
  }
  FUZZ_CHECK(sink.Encoding() == EncodingOf(lines), "the file's encoding");

  // What was loaded saves and loads back unchanged.
  const std::string saved = FormatParamFile(*sink.Depth(), fields);
  RecordingSink again;
  ReadParamFile(saved, again);
  FUZZ_CHECK(again.Depth() == sink.Depth(), "the depth did not survive a save");
  FUZZ_CHECK(again.Fields() == sink.Fields(), "the fields did not survive a save");
  return 0;
}
