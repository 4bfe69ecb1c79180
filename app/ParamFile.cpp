#include "app/ParamFile.h"

#include "runtime/Errors.h"
#include "runtime/FileIO.h"
#include "runtime/NumberConversion.h"
#include "runtime/TextEncoding.h"
#include "runtime/TextReader.h"

std::string FormatParamFile(std::int32_t depth, const std::array<std::string, 10>& fields) {
  std::string bytes = std::to_string(depth) + "\r\n";
  for (const std::string& field : fields) {
    bytes += rtl::FieldLine(field);
    bytes += "\r\n";
  }
  return bytes;
}

namespace {

// Line 1 as an integer. Digits are ASCII in both encodings, so the line is
// read as it is; it is decoded for the message only, and no more of it than a
// message quotes.
std::int32_t Depth(const std::string& line, rtl::TextEncoding encoding) {
  try {
    return rtl::StrToInt(line);
  } catch (const rtl::EConvertError&) {
    if (encoding == rtl::TextEncoding::Utf8) throw;  // every line is valid UTF-8: quoted as it is
    // A CP932 byte decodes to at least one byte, so the head decoded still shows whether it was cut.
    const std::string_view head = std::string_view(line).substr(0, rtl::MaxQuotedBytes + 1);
    throw rtl::NotAnInteger(rtl::DecodeText(head, encoding));
  }
}

}  // namespace

void ReadParamFile(std::string_view bytes, ParamSink& sink) {
  ReadParamLines(rtl::ReadLines(bytes, ParamLineCount), sink);
}

void ReadParamLines(std::vector<std::string> lines, ParamSink& sink) {
  const rtl::TextEncoding encoding = rtl::EncodingOfLines(lines);
  const std::int32_t depth = Depth(lines[0], encoding);

  sink.SetEncoding(encoding);
  sink.SetDepth(depth);
  for (std::size_t i = 1; i < lines.size(); ++i) sink.TakeField(static_cast<int>(i - 1), std::move(lines[i]));
}

void SaveParamFile(const std::string& path, std::int32_t depth, const std::array<std::string, 10>& fields) {
  rtl::ReplaceFile(path, FormatParamFile(depth, fields));
}

void LoadParamFile(const std::string& path, ParamSink& sink) {
  rtl::TextReader reader(ParamLineCount);
  rtl::ReadFile(path, [&](std::string_view piece) { return reader.Add(piece); });
  ReadParamLines(std::move(reader).TakeLines(), sink);
}
