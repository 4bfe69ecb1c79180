// Encodes an 8-bit canvas as a JFIF file in memory with libjpeg: the palette
// colours as RGB, quality 70, float DCT, standard Huffman tables. Writes no files.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/Bitmap8.h"

namespace rtl {

// Throws Exception "JPEG エラー #<code>" with libjpeg's message code.
std::vector<std::uint8_t> EncodeJpeg(const Bitmap8& bitmap);

}  // namespace rtl
