// The ways one pass can run, and the one function that chooses among them
// from the facts of the pass. Running a path is FastTurtle's and the drivers' job.
#pragma once

#include <cstddef>

namespace engine {

enum class PassPath {
  Walker,          // the general token walk (beyond the memo, with steps that overflow)
  NoisyThreads,    // token walks with noise on several threads, large groups split off
  NoisyTapes,      // in order over the tapes, each move taking its random numbers and sines (on threads ahead)
  ExpansionTasks,  // without noise, large groups as tasks on several threads, passing over whole expansions
  MeasureThreads,  // measuring on several threads, large groups as tasks
  MeasureTapes,    // measuring in order over the tapes
  CallbackTapes,   // drawing in order over the tapes, each segment through PlotSegment
  DrawThreads,     // drawing on several threads from the measuring pass's checkpoints
  DrawTapes,       // drawing in order over the tapes, pixels set directly
};

const char* PathName(PassPath path);

struct PassFacts {
  bool MeasureOnly = true;
  bool WithinMemo = true;    // the depth has tables per level
  bool StepsFinite = true;   // no step length of the pass overflows
  bool Noisy = false;        // the moves take random numbers (or start at x = -0)
  bool NoiseFinite = true;
  bool Direct = false;       // the drawing pass may set the target's pixels itself
  bool Checkpoints = false;  // the measuring pass of this figure left checkpoints
  bool Summaries = false;    // walks may pass over whole expansions (no noise)
  bool Stamps = false;       // the drawing pass records each pixel's first segment
  bool Groups = true;        // the texts open bracketed groups, which may become tasks
  bool HeadingsRepeat = true;  // the heading table has room: else walks would only fill it
  std::size_t Threads = 1;   // threads worth starting for the pass's moves
};

// Whether a path gives this pass the interpreter's results exactly.
bool PathFits(PassPath path, const PassFacts& facts);

// The fastest path that fits the pass.
PassPath ChoosePath(const PassFacts& facts);

}  // namespace engine
