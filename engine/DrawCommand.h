// The Draw command from its field texts: rebuild the rules, convert the fields,
// run the measuring and the drawing pass. The busy indicator is the window's job.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/DrawTarget.h"
#include "engine/Engine.h"

namespace engine {

struct DrawFields {
  std::array<std::string, 10> Edit;  // Edit[0] = Edit1 ... Edit[9] = Edit10
  std::int32_t Depth = 5;
  std::int32_t DrawMode = 0;
};

struct DrawStats {
  std::uint64_t Moves = 0;     // of the drawing pass
  std::uint64_t Segments = 0;  // of the drawing pass
  double MeasureSeconds = 0;
  double DrawSeconds = 0;
};

// Throws rtl errors; the state stays as it was at the error.
DrawStats RunDrawCommand(Engine& engine, DrawTarget& target, const DrawFields& fields);

}  // namespace engine
