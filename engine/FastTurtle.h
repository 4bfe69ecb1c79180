// The fast walk: headings interned, whole expansions passed over through their
// effects per binade or replayed from recorded move tapes (with noise each
// move still takes its sines), large passes split over threads. Its results
// equal Walker's bit for bit; what it cannot take exactly goes to Walker.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/DrawTarget.h"
#include "engine/Engine.h"
#include "engine/PassPlan.h"
#include "engine/Turtle.h"

namespace engine {

class FastTurtle {
 public:
  // Whether a pass from the engine's current state may take the fast walk.
  static bool Applies(const Engine& engine);
  // One pass, as RunTurtleCounted, on the path ChoosePath picks, or on the
  // given one where it fits the pass (threads and whole expansions passed over
  // then whatever the pass's size).
  static PassCounts Run(Engine& engine, DrawTarget& target, std::int32_t depth, std::string_view text, bool measureOnly,
                        std::optional<PassPath> path = std::nullopt);
};

}  // namespace engine
