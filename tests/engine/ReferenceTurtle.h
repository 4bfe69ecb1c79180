// A plain recursive interpreter and segment output, written step by step as the
// design describes them, kept as the oracle for the engine. Slow on purpose.
#pragma once

#include <cstdint>
#include <string>

#include "engine/DrawTarget.h"
#include "engine/Engine.h"

namespace reference {

class ReferenceTurtle {
 public:
  ReferenceTurtle(engine::Engine& engine, engine::DrawTarget& target) : engine_(engine), target_(target) {}

  // One pass over text from the current turtle state.
  void RunTurtle(std::int32_t depth, std::string text, bool measureOnly);
  void PlotSegment(double x1, double y1, double x2, double y2);

  std::uint64_t Moves() const { return moves_; }
  std::uint64_t Segments() const { return segments_; }

 private:
  engine::Engine& engine_;
  engine::DrawTarget& target_;
  std::uint64_t moves_ = 0;
  std::uint64_t segments_ = 0;
};

}  // namespace reference
