#include "engine/PixelAxis.h"

#include <bit>
#include <cmath>
#include <limits>


namespace engine {

namespace {

// Doubles in order as unsigned integers (-0 just below +0).
constexpr std::uint64_t SignBit = std::uint64_t(1) << 63;

std::uint64_t KeyOf(double value) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  return (bits & SignBit) != 0 ? ~bits : bits | SignBit;
}

double ValueOf(std::uint64_t key) { return std::bit_cast<double>((key & SignBit) != 0 ? key & ~SignBit : ~key); }

// More pixels than this are not worth a table.
constexpr std::int64_t MaxPixels = 1 << 16;

}  // namespace

PixelAxis::PixelAxis(long double scale, double origin, long double offset, double from, double to) {
  lookup_.Scale = scale;
  lookup_.Offset = offset;
  lookup_.Origin = origin;
  if (!(scale > 0 && std::isfinite(static_cast<double>(scale)) && std::isfinite(origin) && std::isfinite(from) &&
        std::isfinite(to) && from <= to && std::fabs(static_cast<double>(offset)) < 1e9))
    return;
  // Only where the pixels are plain roundings, not the low bits of larger ones.
  const long double lowest = scale * (static_cast<long double>(from) - origin) + offset;
  const long double highest = scale * (static_cast<long double>(to) - origin) + offset;
  if (!(lowest > -0x1p30L && highest < 0x1p30L)) return;
  const std::int32_t first = lookup_.Exact(from), top = lookup_.Exact(to);
  if (std::int64_t(top) - first > MaxPixels || top < first) return;
  const std::int32_t count = top - first + 1;
  thresholds_.resize(std::size_t(count) + 2);
  thresholds_[0] = -std::numeric_limits<double>::infinity();
  thresholds_[std::size_t(count)] = std::numeric_limits<double>::infinity();
  thresholds_[std::size_t(count) + 1] = std::numeric_limits<double>::quiet_NaN();
  const std::uint64_t lowKey = KeyOf(from), highKey = KeyOf(to);
  // Pixel of a key; keys stay in [lowKey, highKey], where no pixel is out of range.
  auto pixel = [&](std::uint64_t key) { return std::int64_t(lookup_.Exact(ValueOf(key))); };
  for (std::int32_t i = 1; i < count; ++i) {
    const std::int64_t target = std::int64_t(first) + i;
    // Start from the inverse in doubles, then widen steps until the threshold
    // is bracketed: pixel(low) < target <= pixel(high).
    double guess =
        origin + (static_cast<double>(target) - 0.5 - static_cast<double>(offset)) / static_cast<double>(scale);
    guess = !(guess >= from) ? from : guess > to ? to : guess;
    std::uint64_t low, high;
    const std::uint64_t start = KeyOf(guess);
    if (pixel(start) >= target) {
      high = start;
      std::uint64_t step = 1;
      for (;;) {
        low = high - lowKey > step ? high - step : lowKey;
        if (pixel(low) < target) break;
        high = low;
        step *= 2;
      }
    } else {
      low = start;
      std::uint64_t step = 1;
      for (;;) {
        high = highKey - low > step ? low + step : highKey;
        if (pixel(high) >= target) break;
        low = high;
        step *= 2;
      }
    }
    while (high - low > 1) {
      const std::uint64_t middle = low + (high - low) / 2;
      (pixel(middle) >= target ? high : low) = middle;
    }
    thresholds_[std::size_t(i)] = ValueOf(high);
  }
  lookup_.From = from;
  lookup_.To = to;
  lookup_.First = first;
  lookup_.Last = count - 1;
  lookup_.ScaleEstimate = static_cast<double>(scale);
  lookup_.OffsetEstimate = static_cast<double>(offset) + 0.5;
  Point();
}

}  // namespace engine
