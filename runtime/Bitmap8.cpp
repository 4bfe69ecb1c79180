/*
 * Keeps one byte per pixel, an index into a fixed palette of 256 colours. Pen and brush colours
 * are matched to the palette when they are set, and Rectangle and Polyline write the stored
 * indices, while SetPixel searches the palette on each call that lands inside. What falls outside
 * the bitmap is clipped or ignored.
 */
#include "runtime/Bitmap8.h"

#include <limits>
#include <stdexcept>

namespace rtl {

namespace {

std::array<TColor, 256> MakePalette() {
  std::array<TColor, 256> palette{};
  std::size_t n = 0;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) palette[n++] = RGBColor(51 * r, 51 * g, 51 * b);
  // The classic colours outside the cube.
  for (const TColor c :
       {clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal, clGray, clSilver, RGBColor(192, 220, 192),
        RGBColor(166, 202, 240), RGBColor(255, 251, 240), RGBColor(160, 160, 164)})
    palette[n++] = c;
  // Greys between the cube's levels for the 28 entries left.
  for (int k = 0; n < palette.size(); ++k) {
    const int level = 8 + k * 9;  // 8, 17, ..., 251: none a multiple of 51 or 128
    // The cube's 216 colours and the 12 classic ones leave 28 entries, filled by k = 0 to 27. No
    // level is skipped here; one skip would need k = 28, whose level 260 does not fit a byte.
    if (level % 51 == 0 || level == 128 || level == 192) continue;
    palette[n++] = RGBColor(level, level, level);
  }
  return palette;
}

}  // namespace

const std::array<TColor, 256>& Bitmap8::Palette() {
  static const std::array<TColor, 256> palette = MakePalette();
  return palette;
}

std::uint8_t Bitmap8::NearestIndex(TColor color) {
  const auto& palette = Palette();
  const int r = RedOf(color), g = GreenOf(color), b = BlueOf(color);
  int best = 0, bestDistance = std::numeric_limits<int>::max();
  for (int i = 0; i < 256; ++i) {
    const int dr = RedOf(palette[i]) - r, dg = GreenOf(palette[i]) - g, db = BlueOf(palette[i]) - b;
    const int distance = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the first of equal distances: grey 100 is 12 away from both cube
    // grey 102, index 86, and the later grey 98, so 86 wins.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return std::uint8_t(best);
}

Bitmap8::Bitmap8(int width, int height) : width_(width), height_(height) {
  if (width < 0 || height < 0) throw std::invalid_argument("negative bitmap size");
  // Both factors are widened before multiplying, so a large canvas does not overflow int.
  pixels_.assign(std::size_t(width) * std::size_t(height), NearestIndex(clWhite));
}

void Bitmap8::SetPenColor(TColor color) {
  // An unchanged colour skips the search through 256 entries.
  if (color == penColor_) return;
  penColor_ = color;
  penIndex_ = NearestIndex(color);
}

void Bitmap8::SetBrushColor(TColor color) {
  if (color == brushColor_) return;
  brushColor_ = color;
  brushIndex_ = NearestIndex(color);
}

void Bitmap8::SetPixel(int x, int y, TColor color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Row(y)[x] = NearestIndex(color);
}

void Bitmap8::Rectangle(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // The differences are taken in 64 bits because corners far apart could overflow int.
  if (std::int64_t(x2) - x1 < 1 || std::int64_t(y2) - y1 < 1) return;
  const int left = std::max(x1, 0), right = std::min(x2, width_);  // [left, right)
  const int top = std::max(y1, 0), bottom = std::min(y2, height_);
  for (int y = top; y < bottom; ++y) {
    std::uint8_t* row = Row(y);
    // Edges are compared with the unclipped corners, so a cut-off side gets no outline at the
    // bitmap's border: from x1 = -2, column 0 takes the brush in inner rows.
    const bool edgeRow = y == y1 || y == y2 - 1;
    for (int x = left; x < right; ++x) row[x] = edgeRow || x == x1 || x == x2 - 1 ? penIndex_ : brushIndex_;
  }
}

void Bitmap8::Polyline(int x1, int y1, int x2, int y2) {
  const std::uint8_t index = penIndex_;
  // RasterLine passes only points inside the bitmap, so the write needs no check of its own.
  RasterLine(width_, height_, x1, y1, x2, y2, [&](int x, int y) { Row(y)[x] = index; });
}

}  // namespace rtl
