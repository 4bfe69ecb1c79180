// Encodes a Bitmap8 as a Windows BMP file of 8 bits per pixel with its palette.
// Writing the bytes to disk is not done here.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/Bitmap8.h"

namespace rtl {

std::vector<std::uint8_t> EncodeBmp(const Bitmap8& bitmap);

}  // namespace rtl
