// The turtle interpreter's entry: one pass that expands letters through the
// rule table down to the given depth and moves the turtle, with the results
// of the plain recursive interpreter bit for bit. The pass runs on the way
// the pass plan chooses (FastTurtle); fitting and drawing lines is PlotSegment's job.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/DrawTarget.h"
#include "engine/Engine.h"
#include "engine/PassPlan.h"

namespace engine {

// Counts of one pass: every move, and the drawing moves.
struct PassCounts {
  std::uint64_t Moves = 0;
  std::uint64_t Segments = 0;
  PassPath Path = PassPath::Walker;  // the way the pass ran
  // Turns that lead to no move were passed over: the final heading is not the
  // interpreter's, all else is.
  bool TurnsLeftOut = false;
  // The heading table was full: the pass walked (from some point on) as the
  // plain interpreter does, with fresh sines.
  bool FreshSines = false;
};

// One pass over text. Measuring: every drawn segment extends engine.Box.
// Drawing: every drawn segment goes to PlotSegment. Throws rtl math errors.
void RunTurtle(Engine& engine, DrawTarget& target, std::int32_t depth, std::string_view text, bool measureOnly);
// The same, also returning the pass's counts.
PassCounts RunTurtleCounted(Engine& engine, DrawTarget& target, std::int32_t depth, std::string_view text,
                            bool measureOnly);

}  // namespace engine
