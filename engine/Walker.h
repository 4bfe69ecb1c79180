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

class Walker {
 public:
  Walker(Engine& engine, DrawTarget& target, bool measureOnly)
      : engine_(engine), target_(target), measureOnly_(measureOnly) {}

  // Runs until the stack is empty. The bottom frame is the top call: nothing
  // is restored when it ends.
  PassCounts Run(const TokenProgram& program, FrameStack& stack);

 private:
  void Return(FrameStack& stack);
  void Move(bool draw);

  Engine& engine_;
  DrawTarget& target_;
  bool measureOnly_;
  PassCounts counts_;
};

}  // namespace engine
