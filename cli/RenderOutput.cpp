#include "cli/RenderOutput.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "runtime/BmpWriter.h"
#include "runtime/Errors.h"

namespace cli {

namespace {

std::string LowerExtension(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string extension(path.substr(dot + 1));
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return extension;
}

}  // namespace

bool OutputFormatKnown(std::string_view path) { return LowerExtension(path) == "bmp"; }

void WriteOutputFile(const std::string& path, const rtl::Bitmap8& canvas) {
  const std::vector<std::uint8_t> bytes = rtl::EncodeBmp(canvas);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (file) file.close();
  if (!file) throw rtl::Exception(path + ": " + std::strerror(errno));
}

}  // namespace cli
