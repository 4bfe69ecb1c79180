// Writing the canvas to the -o file: which names are known and the one place
// that turns the canvas into file bytes. Drawing is not done here.
#pragma once

#include <string>
#include <string_view>

#include "runtime/Bitmap8.h"

namespace cli {

// Whether the extension of path names a format the renderer writes (.bmp, .jpg,
// .jpeg, .png, .svg).
bool OutputFormatKnown(std::string_view path);

// .svg: the drawing pass goes to an SVG document instead of the canvas.
bool IsSvgOutput(std::string_view path);

// Writes the canvas to path in the format of its extension. Throws rtl::Exception.
void WriteOutputFile(const std::string& path, const rtl::Bitmap8& canvas);

// Writes a finished SVG document to path. Throws rtl::Exception.
void WriteSvgFile(const std::string& path, const std::string& document);

}  // namespace cli
