// The window's one-pixel lines on a canvas too large to hold a byte a pixel:
// one bit a pixel, set where Bitmap8::Polyline would set the pen colour, and
// the canvas's rows of palette indices made from it. Knows no files.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/Color.h"

namespace rtl {

class LineMask {
 public:
  // A white width × height canvas, with the black one-pixel frame if asked,
  // that lines of lineColor are drawn on.
  LineMask(int width, int height, bool frame, TColor lineColor);

  int Width() const { return width_; }
  int Height() const { return height_; }

  // As Bitmap8::Polyline: from (x1, y1) up to but not including (x2, y2), clipped.
  void Polyline(int x1, int y1, int x2, int y2);
  // The same line on bits held as Words() holds them, for drawing passes
  // that set them themselves.
  static void SetLine(std::uint64_t* bits, std::size_t wordsPerRow, int width, int height, int x1, int y1, int x2,
                      int y2);

  // The bits, for a drawing pass that sets them itself: bit x % 64 of word
  // x / 64 of row y is pixel (x, y); rows top-down, WordsPerRow() words each.
  std::uint64_t* Words() { return bits_.data(); }
  std::size_t WordsPerRow() const { return wordsPerRow_; }

  // Row y as Bitmap8 would hold it: width palette indices.
  void Row(int y, std::uint8_t* indices) const;

 private:
  int width_, height_;
  bool frame_;
  std::uint8_t line_, white_, black_;
  std::size_t wordsPerRow_;
  std::vector<std::uint64_t> bits_;
};

}  // namespace rtl
