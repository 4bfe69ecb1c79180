#include "cli/RenderOutput.h"

#include <array>
#include <cstdlib>
#include <stdexcept>

#include "app/PictureExport.h"
#include "cli/RenderOptions.h"
#include "cli/StandardOutput.h"
#include "engine/RuleTable.h"
#include "runtime/BmpWriter.h"
#include "runtime/FileIO.h"
#include "runtime/JpegWriter.h"
#include "runtime/PngWriter.h"

namespace cli {

namespace {

struct FormatName {
  std::string_view Name;
  PictureFormat Format;
  bool Alias;  // another name of the type before it, left out of the list
};

constexpr std::array<FormatName, 6> Names = {{
    {"bmp", PictureFormat::Bmp, false},
    {"jpg", PictureFormat::Jpeg, false},
    {"jpeg", PictureFormat::Jpeg, true},
    {"png", PictureFormat::Png, false},
    {"svg", PictureFormat::Svg, false},
    {"webp", PictureFormat::WebP, false},
}};

std::string_view Extension(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

void Deliver(const std::string& path, const rtl::ByteSource& bytes, std::ostream& out) {
  if (path == StandardStream)
    WriteAll(out, bytes);
  else
    WritePicture(path, bytes);
}

}  // namespace

std::optional<PictureFormat> FormatNamed(std::string_view name) {
  const std::string lower = engine::LowerCaseAscii(name);
  for (const FormatName& known : Names)
    if (lower == known.Name) return known.Format;
  return std::nullopt;
}

std::optional<PictureFormat> FormatOfPath(std::string_view path) { return FormatNamed(Extension(path)); }

std::string FormatNames() {
  std::string names;
  for (const FormatName& known : Names) {
    if (known.Alias) continue;
    if (!names.empty()) names += '|';
    names += known.Name;
  }
  return names;
}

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

void WritePieces(const std::string& path, const rtl::ByteSource& pieces, std::ostream& out) {
  Deliver(path, pieces, out);
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, std::ostream& out) {
  Deliver(path, rtl::SinglePiece(bytes), out);
}

}  // namespace cli
