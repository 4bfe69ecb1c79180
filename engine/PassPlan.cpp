#include "engine/PassPlan.h"

#include <algorithm>

namespace engine {

namespace {

// What the bench measured ("full Draw, depth 5 .. 12", one thread and all
// cores): threads pay from so many moves of a pass on, and passing over whole
// expansions pays from so many moves per core (below, threads walk every
// move in less time than the effects take to compute). Both passes decide
// alike, but for the measuring pass without groups below: the drawing pass
// reuses the effects that the measuring pass computed.
constexpr std::uint64_t MinMeasureThreadMoves = std::uint64_t(1) << 21;
constexpr std::uint64_t MinDrawThreadMoves = std::uint64_t(1) << 18;
constexpr std::uint64_t MinNoisyThreadMoves = std::uint64_t(1) << 16;  // a noisy move costs two sines
constexpr std::uint64_t MinExpansionMoves = std::uint64_t(1) << 24;
// A measuring pass without groups walks in order whatever the cores, and
// there whole expansions paid from far fewer moves on every such curve
// measured (Hilbert, Koch, dragon: from 2^16 moves on; Hilbert depth 12
// measured in 0.01 s against 0.27 s walking every move). With groups the
// bound above holds: the default figure meets ten times the headings and
// effects per move, and its effects pay on one thread only between 2^23 and
// 2^26 moves. Drawing needs each effect's pixels too: there the curves gained
// nothing below the bound above (Hilbert depth 13, one thread: 1.31 s against
// 1.04 s).
constexpr std::uint64_t MinMeasureExpansionMovesInOrder = std::uint64_t(1) << 16;

// The masks of the threads drawing directly, together: room for a byte a
// pixel at 2048 x 2048 on 15 cores (60 MB), and for 3 masks of a bit a pixel
// at 16384 x 16384 (32 MB each).
constexpr std::uint64_t MaxMaskBytes = std::uint64_t(1) << 27;

std::size_t ThreadsPaid(const PassFacts& f) {
  const std::uint64_t least = f.Noisy         ? MinNoisyThreadMoves
                              : f.MeasureOnly ? MinMeasureThreadMoves
                                              : MinDrawThreadMoves;
  if (f.Moves < least || f.Cores < 2) return 1;
  if (f.MeasureOnly || f.MaskPixels == 0) return f.Cores;
  // Each thread's mask is merged at the end: no more of them than about one
  // move a pixel pays for (a word of bits merges 64 pixels at once) ...
  const std::uint64_t merged = f.MaskBits == 1 ? (f.MaskPixels + 63) / 64 : f.MaskPixels;
  const std::uint64_t paid = std::max<std::uint64_t>(2, f.Moves / merged);
  // ... and no more than fit in memory beside the canvas.
  const std::uint64_t room = std::max<std::uint64_t>(1, MaxMaskBytes / (f.MaskPixels * f.MaskBits / 8 + 1));
  return std::size_t(std::min<std::uint64_t>({f.Cores, paid, room}));
}

PassPath Preferred(const PassFacts& f, std::size_t threads, bool expansions) {
  const bool many = threads > 1;
  // Without groups no task splits off: a pass in tasks would run on one
  // thread, paying for the locks of a shared walk.
  const bool tasks = many && f.Groups;
  const PassPath byPreference[] = {
      // Noise without groups: the tapes in order, their sines on threads.
      tasks ? PassPath::NoisyThreads : PassPath::NoisyTapes,
      PassPath::NoisyTapes,
      tasks && expansions ? PassPath::ExpansionTasks
      : tasks             ? PassPath::MeasureThreads
                          : PassPath::MeasureTapes,
      PassPath::MeasureTapes,
      // Drawing: tasks pass over whole expansions where groups split off;
      // else chunks between the measuring pass's checkpoints, which pass
      // over them too where they pay.
      many ? PassPath::DrawThreads : PassPath::DrawTapes,
      PassPath::DrawTapes,
      // A target that takes each segment itself (mode 1, fitted points).
      PassPath::CallbackTapes,
  };
  for (const PassPath path : byPreference)
    if (PathFits(path, f)) return path;
  return PassPath::Walker;
}

// Whole expansions are passed over without noise, measuring or setting
// pixels (a target that takes each segment needs them all, in order).
bool Served(const PassFacts& f) { return f.Expansions && !f.Noisy && (f.MeasureOnly || f.Direct); }

bool Threaded(PassPath path) {
  return path == PassPath::NoisyThreads || path == PassPath::ExpansionTasks || path == PassPath::MeasureThreads ||
         path == PassPath::DrawThreads || path == PassPath::NoisyTapes;
}

}  // namespace

const char* PathName(PassPath path) {
  switch (path) {
    case PassPath::Walker: return "Walker";
    case PassPath::NoisyThreads: return "NoisyThreads";
    case PassPath::NoisyTapes: return "NoisyTapes";
    case PassPath::ExpansionTasks: return "ExpansionTasks";
    case PassPath::MeasureThreads: return "MeasureThreads";
    case PassPath::MeasureTapes: return "MeasureTapes";
    case PassPath::CallbackTapes: return "CallbackTapes";
    case PassPath::DrawThreads: return "DrawThreads";
    case PassPath::DrawTapes: return "DrawTapes";
  }
  return "";
}

bool PathFits(PassPath path, const PassFacts& f) {
  // Tapes and the split into tasks need the tables per level, finite steps
  // and headings that come back.
  const bool tapes = f.Depth <= MaxMemoDepth && f.StepsFinite && f.HeadingsRepeat;
  // Noisy moves are taken in order from the tapes, measuring or setting pixels.
  const bool noisy = tapes && f.Noisy && (f.MeasureOnly || f.Direct);
  const bool plain = tapes && !f.Noisy;
  // Stamps need the segments counted in order: tasks draw into masks of their
  // own, which hold no first segments, and only a measuring pass in order
  // counts the segments before each checkpoint.
  switch (path) {
    case PassPath::Walker: return true;
    case PassPath::NoisyThreads: return noisy;
    case PassPath::NoisyTapes: return noisy && f.NoiseFinite;
    case PassPath::ExpansionTasks: return plain && Served(f) && !f.Stamps;
    case PassPath::MeasureThreads: return plain && f.MeasureOnly && !f.Stamps;
    case PassPath::MeasureTapes: return plain && f.MeasureOnly;
    case PassPath::CallbackTapes: return plain && !f.MeasureOnly;
    case PassPath::DrawThreads: return plain && !f.MeasureOnly && f.Direct && f.Checkpoints;
    case PassPath::DrawTapes: return plain && !f.MeasureOnly && f.Direct;
  }
  return false;
}

PassChoice ChoosePath(const PassFacts& f) {
  const std::size_t threads = ThreadsPaid(f);
  // The moves per core count where the pass can split: into tasks (groups,
  // no stamps) or, drawing, into chunks between checkpoints; else it walks
  // in order on one thread.
  const bool tasks = f.Groups && !f.Stamps && (f.MeasureOnly || f.Direct);
  const bool chunks = !f.MeasureOnly && f.Direct && f.Checkpoints;
  const std::size_t sharing = threads > 1 && (tasks || chunks) ? f.Cores : 1;
  const std::uint64_t least = f.MeasureOnly && !f.Groups ? MinMeasureExpansionMovesInOrder : MinExpansionMoves;
  const bool expansions = Served(f) && f.Moves / sharing >= least;
  const PassPath path = Preferred(f, threads, expansions);
  // Threads that compute the sines of long noisy tapes ahead of the adds
  // never paid on the bench ("Noise 0.1, no brackets": all cores 4 x slower
  // than one thread): they run only where a test asks for them.
  const std::size_t used = Threaded(path) && path != PassPath::NoisyTapes ? threads : 1;
  return {path, used, expansions && path != PassPath::Walker, f.Depth <= MaxMemoDepth};
}

PassChoice ForcedPath(PassPath path, const PassFacts& f) {
  if (!PathFits(path, f)) {
    PassChoice chosen = ChoosePath(f);
    chosen.Expansions = Served(f) && chosen.Path != PassPath::Walker;
    return chosen;
  }
  return {path, Threaded(path) ? std::max<std::size_t>(2, f.Cores) : 1, Served(f) && path != PassPath::Walker, true};
}

PassChoice InOrder(const PassFacts& f) {
  PassFacts one = f;
  one.Cores = 1;
  return ChoosePath(one);
}

}  // namespace engine
