#include "cli/RenderOutput.h"

#include "app/PictureExport.h"
#include "runtime/BmpWriter.h"
#include "runtime/JpegWriter.h"
#include "runtime/PngWriter.h"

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

bool OutputFormatKnown(std::string_view path) {
  const std::string extension = LowerExtension(path);
  return extension == "bmp" || extension == "jpg" || extension == "jpeg" || extension == "png" ||
         extension == "svg";
}

bool IsSvgOutput(std::string_view path) { return LowerExtension(path) == "svg"; }

void WriteOutputFile(const std::string& path, const rtl::Bitmap8& canvas) {
  const std::string extension = LowerExtension(path);
  if (extension == "jpg" || extension == "jpeg")
    WritePicture(path, rtl::EncodeJpeg(canvas));
  else if (extension == "png")
    WritePicture(path, rtl::EncodePng(canvas));
  else
    WritePicture(path, [pieces = rtl::BmpPieces(canvas)]() mutable { return pieces.Next(); });
}

void WriteSvgFile(const std::string& path, const std::string& document) {
  WritePicture(path, rtl::SinglePiece(document));
}

}  // namespace cli
