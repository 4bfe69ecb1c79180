// Writing the canvas to the -o file: which names are known and the one place
// that turns the canvas into file bytes. Drawing is not done here.
#pragma once

#include <string>
#include <string_view>

#include "runtime/Bitmap8.h"

namespace cli {

// Whether the extension of path names a format the renderer writes (.bmp, .jpg, .jpeg).
bool OutputFormatKnown(std::string_view path);

// Writes the canvas to path in the format of its extension. Throws rtl::Exception.
void WriteOutputFile(const std::string& path, const rtl::Bitmap8& canvas);

}  // namespace cli
