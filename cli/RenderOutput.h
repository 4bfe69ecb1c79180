// Where the renderer's picture goes: the picture types it knows, by name and by
// extension, and the one place that turns the canvas or the SVG document into
// the bytes of a file or of standard output. Drawing is not done here.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Bitmap8.h"
#include "runtime/FileIO.h"

namespace cli {

enum class PictureFormat { Bmp, Jpeg, Png, Svg, WebP };

// The type a --format name or a file extension stands for (case ignored):
// bmp, jpg, jpeg, png, svg, webp.
std::optional<PictureFormat> FormatNamed(std::string_view name);

// The type of path's extension.
std::optional<PictureFormat> FormatOfPath(std::string_view path);

// The names FormatNamed knows, for the help and the messages: "bmp|jpg|png|svg|webp".
std::string FormatNames();

// Writes the canvas in format to path, replacing the file safely, or to out
// when path is "-". Throws rtl::Exception; a failure of out throws OutputError.
void WriteCanvas(const std::string& path, PictureFormat format, const rtl::Bitmap8& canvas, std::ostream& out);

// The same for a finished SVG document.
void WriteSvg(const std::string& path, const std::string& document, std::ostream& out);

// The same for a picture's bytes in pieces, made as they are written.
void WritePieces(const std::string& path, const rtl::ByteSource& pieces, std::ostream& out);

// The same for the finished bytes of a picture (the WebP).
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes, std::ostream& out);

}  // namespace cli
