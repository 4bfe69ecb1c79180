// The fitted pixel of one coordinate axis, looked up in a table of the exact
// thresholds between pixels instead of in extended precision. No drawing.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "engine/Plot.h"

namespace engine {

// The nearest pixel of a value in extended precision, as PixelOf, usually by
// one x87 store instead of a rounding and a range check.
inline std::int32_t NearestPixel(long double value) {
#if defined(__x86_64__) || defined(__i386__)
  long long rounded;
  __asm__("fistpll %0" : "=m"(rounded) : "t"(value) : "st");  // round half to even
  if (rounded != LLONG_MIN) return static_cast<std::int32_t>(static_cast<std::uint32_t>(rounded));
#endif
  return PixelOf(value);  // out of range, or exactly -2^63
}

// The pixel of u is NearestPixel(Scale * (u - Origin) + Offset) in extended
// precision. That is a non-decreasing step function of u (every rounding on the
// way is monotone and Scale is positive), so within [From, To] it is fixed by
// the smallest u of each pixel. A double estimate of the pixel is corrected
// against those thresholds; outside the range the extended formula is used.
// A row is the pixel of u = -y with Origin = -MinY, the same value bit for bit.
// Plain values, so that a loop can keep a copy in registers.
struct PixelLookup {
  long double Scale = 1, Offset = 0;
  double Origin = 0;
  double From = 1, To = 0;  // an empty range sends every value to the formula
  double ScaleEstimate = 1, OffsetEstimate = 0;
  std::int32_t First = 0, Last = 0;  // pixels First .. First + Last
  // Thresholds[i]: the smallest u of pixel First + i, with -inf and +inf at
  // the ends, and NaN after +inf, where a search upwards for +inf stops.
  const double* Thresholds = nullptr;

  std::int32_t Exact(double u) const { return NearestPixel(Scale * (static_cast<long double>(u) - Origin) + Offset); }

  std::int32_t operator()(double u) const {
    if (!(u >= From && u <= To)) return Exact(u);
    const double estimate = (u - Origin) * ScaleEstimate + OffsetEstimate;
    std::int32_t i = static_cast<std::int32_t>(estimate) - First;  // truncation: off by one at most, corrected below
    i = i < 0 ? 0 : i > Last ? Last : i;
    const double* t = Thresholds;
    while (u < t[i]) --i;
    while (u >= t[i + 1]) ++i;
    return First + i;
  }

  // The same pixel, searched from a pixel near it: a short step of u crosses
  // few thresholds, so this costs a comparison or two and no arithmetic.
  std::int32_t Near(double u, std::int32_t pixel) const {
    if (!(u >= From && u <= To)) return Exact(u);
    std::int32_t i = pixel - First;
    i = i < 0 ? 0 : i > Last ? Last : i;
    const double* t = Thresholds;
    while (u < t[i]) --i;
    while (u >= t[i + 1]) ++i;
    return First + i;
  }
};

// Builds and owns the thresholds of one axis.
class PixelAxis {
 public:
  PixelAxis() = default;
  // Tabulates when the range is finite, Scale positive and the pixels few.
  PixelAxis(long double scale, double origin, long double offset, double from, double to);
  PixelAxis(const PixelAxis& other) : lookup_(other.lookup_), thresholds_(other.thresholds_) { Point(); }
  PixelAxis& operator=(const PixelAxis& other) {
    lookup_ = other.lookup_;
    thresholds_ = other.thresholds_;
    Point();
    return *this;
  }

  const PixelLookup& Lookup() const { return lookup_; }
  std::int32_t operator()(double u) const { return lookup_(u); }
  bool Tabulated() const { return !thresholds_.empty(); }

 private:
  void Point() { lookup_.Thresholds = thresholds_.empty() ? nullptr : thresholds_.data(); }

  PixelLookup lookup_;
  std::vector<double> thresholds_;
};

}  // namespace engine
