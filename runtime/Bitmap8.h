// An 8-bit canvas with the 256-colour halftone palette, rows top-down, and the
// few drawing operations the program uses. Showing or saving it is not done here.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "runtime/Color.h"

namespace rtl {

class Bitmap8 {
 public:
  Bitmap8(int width, int height);  // all white

  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::uint8_t* Row(int y) const { return pixels_.data() + std::size_t(y) * std::size_t(width_); }
  std::uint8_t* Row(int y) { return pixels_.data() + std::size_t(y) * std::size_t(width_); }
  std::uint8_t IndexAt(int x, int y) const { return Row(y)[x]; }
  TColor ColorAt(int x, int y) const { return Palette()[IndexAt(x, y)]; }

  // The 6x6x6 cube of 0, 51, ..., 255 first (index 36r + 6g + b), then greys
  // and the classic 128/192 colours.
  static const std::array<TColor, 256>& Palette();
  // Nearest palette entry by squared RGB distance; ties go to the lower index.
  static std::uint8_t NearestIndex(TColor color);

  void SetPenColor(TColor color);
  TColor PenColor() const { return penColor_; }
  std::uint8_t PenIndex() const { return penIndex_; }
  void SetBrushColor(TColor color);
  TColor BrushColor() const { return brushColor_; }

  void SetPixel(int x, int y, TColor color);  // outside: ignored
  // Pen outline and brush fill of [x1, x2) x [y1, y2).
  void Rectangle(int x1, int y1, int x2, int y2);
  // A 1-pixel line from (x1, y1) up to but not including (x2, y2), in the pen
  // colour, clipped to the bitmap arithmetically (cost bounded by the bitmap).
  void Polyline(int x1, int y1, int x2, int y2);

  // Calls set(x, y) for each pixel Polyline would set; shared with code that
  // collects pixels elsewhere (masks of a parallel drawing pass).
  template <typename SetFn>
  static void RasterLine(int width, int height, int x1, int y1, int x2, int y2, SetFn&& set);

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;
  TColor penColor_ = clBlack;
  std::uint8_t penIndex_ = NearestIndex(clBlack);
  TColor brushColor_ = clWhite;
  std::uint8_t brushIndex_ = NearestIndex(clWhite);
};

template <typename SetFn>
void Bitmap8::RasterLine(int width, int height, int x1, int y1, int x2, int y2, SetFn&& set) {
  // Bresenham with the minor coordinate of step i given in closed form:
  // minor(i) = start + sign * floor((2 i |dMinor| + |dMajor|) / (2 |dMajor|)).
  // Steps run from the first point (i = 0) to just before the last (i = n).
  const std::int64_t dx = std::int64_t(x2) - x1, dy = std::int64_t(y2) - y1;
  const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  if (adx == 0 && ady == 0) return;
  if (x1 >= 0 && x1 < width && x2 >= 0 && x2 < width && y1 >= 0 && y1 < height && y2 >= 0 && y2 < height) {
    // Both ends inside: the same walk without clipping, in plain integers.
    const int n = int(adx >= ady ? adx : ady), d = int(adx >= ady ? ady : adx);
    const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    int x = x1, y = y1, r = n;  // r = (2 i d + n) mod 2n
    if (adx >= ady) {
      for (int i = 0; i < n; ++i, x += sx) {
        set(x, y);
        r += 2 * d;
        if (r >= 2 * n) {
          r -= 2 * n;
          y += sy;
        }
      }
    } else {
      for (int i = 0; i < n; ++i, y += sy) {
        set(x, y);
        r += 2 * d;
        if (r >= 2 * n) {
          r -= 2 * n;
          x += sx;
        }
      }
    }
    return;
  }
  const bool xMajor = adx >= ady;
  const std::int64_t n = xMajor ? adx : ady;
  const std::int64_t minorDelta = xMajor ? ady : adx;
  const std::int64_t majorStart = xMajor ? x1 : y1, minorStart = xMajor ? y1 : x1;
  const int majorSign = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const int minorSign = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const std::int64_t majorLimit = xMajor ? width : height, minorLimit = xMajor ? height : width;
  using Wide = __int128;
  auto minorOffset = [&](std::int64_t i) -> std::int64_t {
    return std::int64_t((Wide(2) * i * minorDelta + n) / (Wide(2) * n));
  };
  // Steps whose major coordinate is inside [0, majorLimit).
  std::int64_t lo = 0, hi = n - 1;
  if (majorSign > 0) {
    lo = std::max(lo, -majorStart);
    hi = std::min(hi, majorLimit - 1 - majorStart);
  } else {
    lo = std::max(lo, majorStart - (majorLimit - 1));
    hi = std::min(hi, majorStart);
  }
  if (lo > hi) return;
  // The minor coordinate moves monotonically with i: narrow [lo, hi] by bisection.
  auto inside = [&](std::int64_t i) {
    const std::int64_t m = minorStart + minorSign * minorOffset(i);
    return m >= 0 && m < minorLimit;
  };
  auto beforeRange = [&](std::int64_t i) {  // minor coordinate not yet reached the bitmap
    const std::int64_t m = minorStart + minorSign * minorOffset(i);
    return minorSign > 0 ? m < 0 : m >= minorLimit;
  };
  if (!inside(lo)) {
    if (!beforeRange(lo)) return;
    std::int64_t a = lo, b = hi + 1;  // beforeRange(a), first non-before in (a, b]
    while (b - a > 1) {
      const std::int64_t mid = a + (b - a) / 2;
      if (beforeRange(mid)) a = mid;
      else b = mid;
    }
    lo = b;
    if (lo > hi || !inside(lo)) return;
  }
  if (!inside(hi)) {
    std::int64_t a = lo, b = hi;  // inside(a), !inside(b): last inside
    while (b - a > 1) {
      const std::int64_t mid = a + (b - a) / 2;
      if (inside(mid)) a = mid;
      else b = mid;
    }
    hi = a;
  }
  // Walk the clipped steps with the usual error term.
  std::int64_t major = majorStart + majorSign * lo;
  std::int64_t offset = minorOffset(lo);
  // remainder of (2 i minorDelta + n) mod 2n, advanced by 2 minorDelta per step
  Wide rem = (Wide(2) * lo * minorDelta + n) % (Wide(2) * n);
  const std::int64_t twoN = 2 * n, twoD = 2 * minorDelta;
  std::int64_t r = std::int64_t(rem);
  for (std::int64_t i = lo; i <= hi; ++i) {
    const std::int64_t minor = minorStart + minorSign * offset;
    if (xMajor) set(int(major), int(minor));
    else set(int(minor), int(major));
    major += majorSign;
    r += twoD;
    if (r >= twoN) {
      r -= twoN;
      ++offset;
    }  // 2 minorDelta <= 2n
  }
}

}  // namespace rtl
