// Encodes pictures as PNG with libpng: an 8-bit canvas as an 8-bit palette PNG
// in memory (the 256 palette colours and one index byte per pixel), or any
// picture row by row in pieces. Writes no files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

// A PNG of width × height given rows at a time, top-down, so that no picture
// needs to be held whole. A large picture in colour is filtered and deflated
// in strips of rows on threads threads. Throws as EncodePng does, from every
// call, or what a row source throws.
class PngRows {
 public:
  PngRows(int width, int height, PngColors colors, std::size_t threads = 1);
  ~PngRows();
  PngRows(const PngRows&) = delete;
  PngRows& operator=(const PngRows&) = delete;

  // The bytes made so far (the header too, at the first row), valid until
  // the next call. In strips, the row is a strip of its own.
  std::string_view Add(const std::uint8_t* row);
  // The next count rows, row(y, out) writing row y (from 0 at the top) into
  // out; called on several threads at once for different rows. Returns as
  // Add does. Strips end where the rows given at once end.
  using RowSource = std::function<void(int, std::uint8_t*)>;
  std::string_view AddRows(int count, const RowSource& row);
  // The last bytes, after the last row.
  std::string_view Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace rtl
