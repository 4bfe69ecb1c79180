// Maps one segment through the measured box into the 380-pixel square and draws
// it on the target. Measuring the box is the interpreter's job.
#pragma once

#include <cstdint>

#include "engine/DrawTarget.h"
#include "engine/Engine.h"

namespace engine {

void PlotSegment(Engine& engine, DrawTarget& target, double x1, double y1, double x2, double y2);

// The pixel of one coordinate: round half to even in extended precision;
// EInvalidOp beyond the 64-bit range; then the low 32 bits as a signed integer.
std::int32_t PixelOf(long double value);

}  // namespace engine
