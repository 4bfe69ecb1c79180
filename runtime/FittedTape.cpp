#include "runtime/FittedTape.h"

#include <limits>

namespace rtl {

void FittedTape::AddSegment(float x1, float y1, float x2, float y2) {
  // Equal as floats, a continuing segment replays as the same numbers.
  if (points_.empty() || points_.back().X != x1 || points_.back().Y != y1) {
    constexpr float Break = std::numeric_limits<float>::quiet_NaN();
    points_.push_back({Break, Break});
    points_.push_back({x1, y1});
  }
  points_.push_back({x2, y2});
  ++segments_;
}

}  // namespace rtl
