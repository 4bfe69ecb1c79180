#include "cli/RenderOutput.h"

#include <array>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "app/PictureExport.h"
#include "cli/StandardOutput.h"
#include "runtime/BmpWriter.h"
#include "runtime/FileIO.h"
#include "runtime/JpegWriter.h"
#include "runtime/PngWriter.h"

namespace cli {

namespace {

constexpr std::array<std::pair<std::string_view, PictureFormat>, 6> Names = {{
    {"bmp", PictureFormat::Bmp},
    {"jpg", PictureFormat::Jpeg},
    {"jpeg", PictureFormat::Jpeg},
    {"png", PictureFormat::Png},
    {"svg", PictureFormat::Svg},
    {"webp", PictureFormat::WebP},
}};

std::string_view Extension(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char c = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] - 'A' + 'a') : a[i];
    if (c != b[i]) return false;
  }
  return true;
}

void Deliver(const std::string& path, const rtl::ByteSource& bytes, std::ostream& out) {
  if (path == "-")
    WriteAll(out, bytes);
  else
    WritePicture(path, bytes);
}

}  // namespace

std::optional<PictureFormat> FormatNamed(std::string_view name) {
  for (const auto& [known, format] : Names)
    if (SameIgnoringCase(name, known)) return format;
  return std::nullopt;
}

std::optional<PictureFormat> FormatOfPath(std::string_view path) { return FormatNamed(Extension(path)); }

std::string_view FormatNames() { return "bmp|jpg|png|svg|webp"; }

void WriteCanvas(const std::string& path, PictureFormat format, const rtl::Bitmap8& canvas, std::ostream& out) {
  switch (format) {
    case PictureFormat::Jpeg:
      return Deliver(path, rtl::SinglePiece(rtl::EncodeJpeg(canvas)), out);
    case PictureFormat::Png:
      return Deliver(path, rtl::SinglePiece(rtl::EncodePng(canvas)), out);
    case PictureFormat::Svg:
    case PictureFormat::WebP:
      throw std::logic_error("SVG and WebP are written from their own bytes, not from the canvas");
    case PictureFormat::Bmp:
      return Deliver(path, [pieces = rtl::BmpPieces(canvas)]() mutable { return pieces.Next(); }, out);
  }
  std::abort();
}

void WriteSvg(const std::string& path, const std::string& document, std::ostream& out) {
  Deliver(path, rtl::SinglePiece(document), out);
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, std::ostream& out) {
  Deliver(path, rtl::SinglePiece(bytes), out);
}

}  // namespace cli
