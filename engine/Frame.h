// One active call of the turtle interpreter and the stack of them, which
// every walk keeps on the heap: deep bracket nesting cannot overflow the
// machine stack. Walking is the walks' job.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/TokenProgram.h"

namespace engine {

// One active call of the interpreter, kept on a heap stack instead of the
// machine stack so that deep bracket nesting cannot overflow it.
struct Frame {
  std::uint32_t Base;  // first token of the text
  std::uint32_t Pos;   // next token, relative to Base
  std::uint32_t End;   // relative end of the text
  std::int32_t Depth;
  std::uint32_t Count;   // repeat count
  bool Group;            // a bracketed group (else an expansion or the top call)
  std::int32_t SavedId;  // heading id, used by the fast walk only
  double SavedX, SavedY, SavedHeading, SavedStep;
};
using FrameStack = std::vector<Frame>;

// The call of a text (a letter's body, or TokenProgram::AxiomText) at a
// depth, from its first token; savedStep: the caller's step, restored at its end.
inline Frame CallFrame(const TokenProgram& program, int text, std::int32_t depth, double savedStep = 0) {
  const std::uint32_t base = program.Begin(text);
  return {base, 0, program.End(text) - base, depth, 0, false, 0, 0, 0, 0, savedStep};
}

// The group that opens at f's next token, with the turtle it restores at its
// end (the fast walk keeps the heading's id, Walker the heading and step).
inline Frame GroupFrame(const Frame& f, std::int32_t id, double x, double y, double heading, double step) {
  return {f.Base, f.Pos, f.End, f.Depth, 0, true, id, x, y, heading, step};
}

}  // namespace engine
