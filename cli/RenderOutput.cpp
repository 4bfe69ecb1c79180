/*
 * Maps format names and file extensions to picture types, and sends finished pictures to a file or
 * to standard output. WriteCanvas encodes the canvas for the chosen type, while the other writers
 * take content that is already made. All of them end in Deliver, the one place that tells "-" from
 * a path. Nothing is kept between calls.
 */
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
#include "runtime/WebPAnimation.h"

namespace cli {

namespace {

struct FormatName {
  std::string_view Name;
  PictureFormat Format;
  bool Alias;  // another name of the type before it, left out of the list
};

// Names must be in lower case, because FormatNamed lowers its input and then compares exactly. The
// order here is the order of the list in the help and messages.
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
  // A dot before the last slash belongs to a directory: "out.d/pic" has no extension, while
  // "a.b.png" gives "png". The empty result matches no name in the table.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

// The canvas's palette colours, opaque.
std::vector<std::uint8_t> CanvasRgba(const rtl::Bitmap8& canvas) {
  std::vector<std::uint8_t> rgba;
  // Four bytes a pixel, row by row from y = 0: a 400 x 400 canvas takes 640000 bytes.
  rgba.reserve(std::size_t(canvas.Width()) * std::size_t(canvas.Height()) * 4);
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) {
      const rtl::TColor color = canvas.ColorAt(x, y);
      rgba.insert(rgba.end(), {std::uint8_t(rtl::RedOf(color)), std::uint8_t(rtl::GreenOf(color)),
                               std::uint8_t(rtl::BlueOf(color)), 255});
    }
  }
  return rgba;
}

// Only the exact text "-" means the stream; "./-" is written as a file.
void Deliver(const std::string& path, const rtl::ByteSource& bytes, std::ostream& out) {
  if (path == StandardStream) WriteAll(out, bytes);
  else WritePicture(path, bytes);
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
    case PictureFormat::Jpeg: return Deliver(path, rtl::SinglePiece(rtl::EncodeJpeg(canvas)), out);
    case PictureFormat::Png: return Deliver(path, rtl::SinglePiece(rtl::EncodePng(canvas)), out);
    case PictureFormat::WebP:
      return Deliver(path, rtl::SinglePiece(rtl::EncodeWebP(CanvasRgba(canvas), canvas.Width(), canvas.Height())), out);
    // A caller with an SVG has to use WriteSvg; reaching this case is a programming error, not a
    // user's.
    case PictureFormat::Svg: throw std::logic_error("SVG is written from its own document, not from the canvas");
    case PictureFormat::Bmp:
      // The BMP goes out piece by piece instead of being built whole first. The lambda owns the
      // pieces and is mutable because each call moves on to the next one.
      return Deliver(
          path, [pieces = rtl::BmpPieces(canvas)]() mutable { return pieces.Next(); }, out);
  }
  // Every case returns or throws, so this is reached only by a value outside the enumeration.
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
