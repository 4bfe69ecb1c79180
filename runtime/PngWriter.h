// Encodes pictures as PNG with libpng: an 8-bit canvas as an 8-bit palette PNG
// in memory (the 256 palette colours and one index byte per pixel), or any
// picture row by row in pieces. Writes no files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Bitmap8.h"

namespace rtl {

// Throws Exception "PNG エラー: <libpng's message>" when libpng refuses the
// picture (for instance a width or height of 0) or memory runs out.
std::vector<std::uint8_t> EncodePng(const Bitmap8& bitmap);

// Palette: one index byte a pixel into Bitmap8's palette; Rgb and Rgba: three
// and four bytes a pixel.
enum class PngColors { Palette, Rgb, Rgba };

// A PNG of width × height given one row at a time, top-down, so that no
// picture needs to be held whole. Throws as EncodePng does, from every call.
class PngRows {
 public:
  PngRows(int width, int height, PngColors colors);
  ~PngRows();
  PngRows(const PngRows&) = delete;
  PngRows& operator=(const PngRows&) = delete;

  // The bytes made so far (the header too, at the first row), valid until
  // the next call.
  std::string_view Add(const std::uint8_t* row);
  // The last bytes, after the last row.
  std::string_view Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace rtl
