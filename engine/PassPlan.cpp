#include "engine/PassPlan.h"

namespace engine {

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
  // Tapes and the split into tasks need the tables per level and finite steps.
  const bool tapes = f.WithinMemo && f.StepsFinite && f.HeadingsRepeat;
  // Noisy moves are taken in order from the tapes, measuring or setting pixels.
  const bool noisy = tapes && f.Noisy && (f.MeasureOnly || f.Direct);
  const bool plain = tapes && !f.Noisy;
  switch (path) {
    case PassPath::Walker: return true;
    case PassPath::NoisyThreads: return noisy;
    case PassPath::NoisyTapes: return noisy && f.NoiseFinite;
    // Tasks draw into masks of their own, which hold no first segments.
    case PassPath::ExpansionTasks: return plain && f.Summaries && (f.MeasureOnly || (f.Direct && !f.Stamps));
    case PassPath::MeasureThreads:
    case PassPath::MeasureTapes: return plain && f.MeasureOnly;
    case PassPath::CallbackTapes: return plain && !f.MeasureOnly;
    case PassPath::DrawThreads: return plain && !f.MeasureOnly && f.Direct && f.Checkpoints;
    case PassPath::DrawTapes: return plain && !f.MeasureOnly && f.Direct;
  }
  return false;
}

PassPath ChoosePath(const PassFacts& f) {
  // Threads only where the pass's moves pay for starting them and merging.
  // Where whole expansions are passed over, tasks do that on threads, and
  // in order that is still faster than threads walking every move.
  const bool threads = f.Threads > 1;
  const bool walkEveryMove = threads && !f.Summaries;
  const PassPath byPreference[] = {
      // Without groups no task splits off: the tapes in order, their sines on threads.
      threads && f.Groups ? PassPath::NoisyThreads : PassPath::NoisyTapes,
      PassPath::NoisyTapes,
      threads ? PassPath::ExpansionTasks : PassPath::MeasureTapes,
      walkEveryMove ? PassPath::MeasureThreads : PassPath::MeasureTapes,
      walkEveryMove ? PassPath::DrawThreads : PassPath::DrawTapes,
      PassPath::DrawTapes,
      // A target that takes each segment itself (mode 1, fitted points).
      PassPath::CallbackTapes,
  };
  for (const PassPath path : byPreference)
    if (PathFits(path, f)) return path;
  return PassPath::Walker;
}

}  // namespace engine
