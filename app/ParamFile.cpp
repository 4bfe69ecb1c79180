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
// decoded only for the message, and a long line is not copied to be read.
std::int32_t Depth(const std::string& line, rtl::TextEncoding encoding) {
  try {
    return rtl::StrToInt(line);
  } catch (const rtl::EConvertError&) {
    if (encoding == rtl::TextEncoding::Utf8) throw;  // every line is valid UTF-8: quoted as it is
    return rtl::StrToInt(rtl::DecodeText(line, encoding));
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
