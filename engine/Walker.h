// The exact, general turtle interpreter over compiled tokens, on a heap stack of
// calls. It serves every pass the fast walk does not take; it keeps no caches.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/DrawTarget.h"
#include "engine/Engine.h"
#include "engine/TokenProgram.h"
#include "engine/Turtle.h"

namespace engine {

// One active call of the interpreter, kept on a heap stack instead of the
// machine stack so that deep bracket nesting cannot overflow it.
struct Frame {
  std::uint32_t Base;   // first token of the text
  std::uint32_t Pos;    // next token, relative to Base
  std::uint32_t End;    // relative end of the text
  std::int32_t Depth;
  std::uint32_t Count;  // repeat count
  bool Group;           // a bracketed group (else an expansion or the top call)
  std::int32_t SavedId;  // heading id, used by the fast walk only
  double SavedX, SavedY, SavedHeading, SavedStep;
};
using FrameStack = std::vector<Frame>;

// The fit of the drawing pass for a target whose bitmap may be written
// directly: the same pixels PlotSegment's Polyline would set.
struct DirectRaster {
  long double Scale, MinX, MinY, Margin, Bottom;
  int Width, Height;
  std::uint8_t* Pixels;  // rows top-down, Width bytes each
  std::uint8_t Value;
};

// Letters whose expansion at a depth neither moves nor turns, and whose steps
// stay finite: they can be passed over. Indexed letter * Stride + depth.
struct SkipTable {
  const std::vector<std::uint8_t>* Effect = nullptr;
  std::size_t Stride = 0;
};

class Walker {
 public:
  Walker(Engine& engine, DrawTarget& target, bool measureOnly, SkipTable skip = {},
         const DirectRaster* raster = nullptr)
      : engine_(engine), target_(target), measureOnly_(measureOnly), skip_(skip), raster_(raster) {}

  // Runs until the stack is empty. The bottom frame is the top call: nothing
  // is restored when it ends.
  PassCounts Run(const TokenProgram& program, FrameStack& stack);

 private:
  void Return(FrameStack& stack);
  void Move(bool draw);

  Engine& engine_;
  DrawTarget& target_;
  bool measureOnly_;
  SkipTable skip_;
  const DirectRaster* raster_;
  bool penSet_ = false;
  PassCounts counts_;
};

}  // namespace engine
