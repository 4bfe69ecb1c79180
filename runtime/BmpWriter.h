// Encodes a Bitmap8 as a Windows BMP file of 8 bits per pixel with its palette.
// Writing the bytes to disk is not done here.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/Bitmap8.h"

namespace rtl {

std::vector<std::uint8_t> EncodeBmp(const Bitmap8& bitmap);

// The same bytes in pieces, for writing a large canvas without a copy of it:
// the headers with the palette first, then one padded row at a time, bottom
// row first; an empty piece ends them. The bitmap must outlive the pieces.
class BmpPieces {
 public:
  explicit BmpPieces(const Bitmap8& bitmap);
  std::string_view Next();

 private:
  const Bitmap8& bitmap_;
  std::vector<std::uint8_t> buffer_;  // the headers, then the current row
  bool headersGiven_ = false;
  int rowsLeft_;
};

}  // namespace rtl
