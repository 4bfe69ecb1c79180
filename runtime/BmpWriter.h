// Encodes a Bitmap8 as a Windows BMP file of 8 bits per pixel with its palette.
// Writing the bytes to disk is not done here.
#pragma once

#include <cstdint>
#include <functional>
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
  // The rows of a canvas of width × height that is not held whole: row(y)
  // gives its width palette indices, asked for bottom row first.
  using RowFn = std::function<const std::uint8_t*(int y)>;
  BmpPieces(int width, int height, RowFn row);
  std::string_view Next();

 private:
  int width_, height_;
  RowFn row_;
  std::vector<std::uint8_t> buffer_;  // the headers, then the current row
  bool headersGiven_ = false;
  int rowsLeft_;
};

}  // namespace rtl
