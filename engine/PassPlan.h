// The ways one pass can run, and the one function that chooses among them,
// with the threads and whether whole expansions are passed over, from the
// facts of the pass and what each way costs. Running a path is FastTurtle's
// and the drivers' job.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

enum class PassPath {
  Walker,          // the general token walk (beyond the memo, steps that overflow, headings that do not repeat)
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

// Far beyond the depth selector the tables per level (steps, tapes, move
// counts) would cost more than they save: deeper passes take the token walk.
constexpr std::int32_t MaxMemoDepth = 4096;

struct PassFacts {
  bool MeasureOnly = true;
  std::int32_t Depth = 0;   // of the recursion
  bool StepsFinite = true;  // no step length of the pass overflows
  bool Noisy = false;       // the moves take random numbers (or start at x = -0)
  bool NoiseFinite = true;
  bool Direct = false;         // the drawing pass may set the target's pixels itself
  bool Checkpoints = false;    // the measuring pass of this figure left chunks to draw from on threads
  bool Expansions = false;     // the store of effects takes this depth (it recurses per level)
  bool Stamps = false;         // the target records each pixel's first segment
  bool Groups = true;          // the texts open bracketed groups, which may become tasks
  bool HeadingsRepeat = true;  // the heading table has room: else walks would only fill it
  std::uint64_t Moves = 0;     // of the pass
  std::size_t Cores = 1;       // threads the engine may use
  std::size_t MaskPixels = 0;  // of each thread's own mask, drawing directly on threads
  std::size_t MaskBits = 8;    // bits a pixel of such a mask: 8 (colours), 64 (first segments) or 1
};

struct PassChoice {
  PassPath Path = PassPath::Walker;
  std::size_t Threads = 1;  // 1: none started
  bool Expansions = false;  // walks pass over whole expansions
  bool Memo = true;         // the tables per level are built (else the token walk reads its own tokens)
};

// Whether a path gives this pass the interpreter's results exactly.
bool PathFits(PassPath path, const PassFacts& facts);

// The cheapest way that fits the pass. The facts other than MeasureOnly and
// Depth come from the tables per level: where it says Memo = false, it chose
// from those two alone.
PassChoice ChoosePath(const PassFacts& facts);

// The given path, where it fits, with threads and whole expansions whatever
// they cost (as tests ask for); else ChoosePath's, with whole expansions.
PassChoice ForcedPath(PassPath path, const PassFacts& facts);

// Where a path on threads could not finish exactly: the way in order.
PassChoice InOrder(const PassFacts& facts);

}  // namespace engine
