#include "app/ParamFile.h"

#include "runtime/FileIO.h"
#include "runtime/NumberConversion.h"
#include "runtime/TextEncoding.h"
#include "runtime/TextReader.h"

namespace {
constexpr std::size_t paramLineCount = 11;
}

std::string FormatParamFile(std::int32_t depth, const std::array<std::string, 10>& fields) {
  std::string bytes = std::to_string(depth) + "\r\n";
  for (const std::string& field : fields) {
    bytes += rtl::FieldLine(field);
    bytes += "\r\n";
  }
  return bytes;
}

void ReadParamFile(std::string_view bytes, ParamSink& sink) {
  rtl::TextReader reader(bytes);
  std::array<std::string, paramLineCount> lines;
  for (std::string& line : lines) line = reader.ReadLine();
  const rtl::TextEncoding encoding = rtl::EncodingOfLines(lines);
  // Digits are ASCII in both encodings; decoding matters for the message only.
  const std::int32_t depth = rtl::StrToInt(rtl::DecodeText(lines[0], encoding));

  sink.SetEncoding(encoding);
  sink.SetDepth(depth);
  for (std::size_t i = 1; i < lines.size(); ++i) sink.SetField(static_cast<int>(i - 1), lines[i]);
}

void SaveParamFile(const std::string& path, std::int32_t depth, const std::array<std::string, 10>& fields) {
  rtl::ReplaceFile(path, FormatParamFile(depth, fields));
}

void LoadParamFile(const std::string& path, ParamSink& sink) {
  ReadParamFile(rtl::ReadFileBytes(path, paramLineCount), sink);
}
