// The main window's default field texts and the limits of the depth.
// Showing them is the window's job.
#pragma once

#include <cstdint>

#include "engine/DrawCommand.h"
#include "runtime/Color.h"

namespace engine {

DrawFields DefaultFields();  // the default texts, depth 5, mode 0

inline constexpr rtl::TColor DefaultLineColor = rtl::clBlue;
inline constexpr std::int32_t MinDepth = 0, MaxDepth = 14;

}  // namespace engine
