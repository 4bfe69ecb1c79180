/*
 * Sets one bit for each pixel a line covers and makes palette indices only when a row is asked
 * for. Frame and background are not stored; Row works them out from the position. Drawing only
 * sets bits, so the order of lines does not matter.
 */
#include "runtime/LineMask.h"

#include "runtime/Bitmap8.h"

namespace rtl {

// Rounds up to whole words, so rows never share one: width 65 takes 2.
LineMask::LineMask(int width, int height, bool frame, TColor lineColor)
    : width_(width),
      height_(height),
      frame_(frame),
      line_(Bitmap8::NearestIndex(lineColor)),
      white_(Bitmap8::NearestIndex(clWhite)),
      black_(Bitmap8::NearestIndex(clBlack)),
      wordsPerRow_((std::size_t(width) + 63) / 64),
      bits_(wordsPerRow_ * std::size_t(height)) {}

void LineMask::Polyline(int x1, int y1, int x2, int y2) {
  SetLine(bits_.data(), wordsPerRow_, width_, height_, x1, y1, x2, y2);
}

void LineMask::SetLine(std::uint64_t* bits, std::size_t wordsPerRow, int width, int height, int x1, int y1, int x2,
                       int y2) {
  Bitmap8::RasterLine(width, height, x1, y1, x2, y2, [bits, wordsPerRow](int x, int y) {
    // Pixel x = 70 is bit 6 of word 1 in its row.
    bits[std::size_t(y) * wordsPerRow + std::size_t(x) / 64] |= std::uint64_t(1) << (x % 64);
  });
}

// The caller keeps y within the height and gives indices room for width_ bytes.
void LineMask::Row(int y, std::uint8_t* indices) const {
  const std::uint64_t* bits = bits_.data() + std::size_t(y) * wordsPerRow_;
  // Lines drawn after the frame cover it.
  const bool frameRow = frame_ && (y == 0 || y == height_ - 1);
  for (int x = 0; x < width_; ++x) {
    const bool line = (bits[x / 64] >> (x % 64)) & 1;
    const bool frame = frame_ && (frameRow || x == 0 || x == width_ - 1);
    indices[x] = line ? line_ : frame ? black_ : white_;
  }
}

}  // namespace rtl
