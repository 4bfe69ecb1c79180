#include "runtime/FittedTape.h"

namespace rtl {

void FittedTape::AddSegment(float x1, float y1, float x2, float y2) {
  // Equal as floats, a continuing segment replays as the same numbers.
  if (points_.empty() || points_.back().X != x1 || points_.back().Y != y1) points_.push_back({x1, y1, true});
  points_.push_back({x2, y2, false});
  ++segments_;
}

}  // namespace rtl
