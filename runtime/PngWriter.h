// Encodes an 8-bit canvas as an 8-bit palette PNG in memory with libpng: the
// 256 palette colours and one index byte per pixel. Writes no files.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/Bitmap8.h"

namespace rtl {

// Throws Exception "PNG エラー: <libpng's message>" when libpng refuses the
// picture (for instance a width or height of 0) or memory runs out.
std::vector<std::uint8_t> EncodePng(const Bitmap8& bitmap);

}  // namespace rtl
