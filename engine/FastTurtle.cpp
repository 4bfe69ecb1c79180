#include "engine/FastTurtle.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/FastMemo.h"
#include "engine/FastState.h"
#include "engine/FastWalk.h"
#include "engine/PassDrivers.h"
#include "engine/PassPlan.h"
#include "runtime/Bitmap8.h"

namespace engine {

bool FastTurtle::Applies(const Engine& engine) {
  // A start at x = -0 is the one place where the sign of a zero noise term
  // could show; it never arises from a Draw.
  return engine.Settings.Noise == 0 && !(engine.Turtle.X == 0 && std::signbit(engine.Turtle.X));
}

namespace {

// A pass in order over the tapes: drawing (pixels set directly, or each
// segment through the target), or with noise measuring or drawing, the moves'
// headings and steps from the tapes, their sines and random numbers taken
// move by move.
template <WalkMode M>
PassCounts WalkInOrder(Engine& engine, DrawTarget& target, FastState& fast, std::int32_t depth, std::int32_t id,
                       const DirectRaster& fit, bool noisy, bool expansions, std::size_t aheadThreads = 0) {
  WalkStart start = PassStart(engine, fast.Memo, depth, id);
  start.Noisy = noisy;
  start.Raster = fit;
  if (noisy && aheadThreads > 1) start.Pool = &fast.Pool(aheadThreads);
  if (expansions) start.Axes = &fast.AxesOf(0);
  FastWalk<M> walk(engine, target, fast, true, true, std::move(start));
  try {
    walk.Run();
  } catch (...) {
    if (M == WalkMode::Direct && walk.Segments > 0) target.SetPenColor(engine.Settings.LineColor);
    throw;
  }
  if (M == WalkMode::Direct && walk.Segments > 0) target.SetPenColor(engine.Settings.LineColor);
  if constexpr (M == WalkMode::Measure) engine.Box = walk.Box;
  walk.Publish(0, 2 * walk.Moves);
  return {walk.Moves, walk.Segments};
}

PassCounts WalkerPass(Engine& engine, DrawTarget& target, const FastState& fast, std::int32_t depth, bool measureOnly,
                      const DirectRaster* fit) {
  // Expansions that change nothing are passed over where the steps are finite.
  SkipTable skip;
  if (fast.Memo.StepsFinite() && depth > 0) skip.Memo = &fast.Memo;
  FrameStack frames = StartFrames(fast.Memo, depth);
  return Walker(engine, target, measureOnly, skip, fit).Run(fast.Memo.Program(), frames);
}

// Measuring in order over the tapes, with checkpoints for the drawing pass.
PassCounts MeasureTapes(Engine& engine, DrawTarget& target, FastState& fast, std::int32_t depth, std::int32_t id,
                        bool expansions) {
  fast.Measured.Tasks.clear();
  WalkStart start = PassStart(engine, fast.Memo, depth, id);
  start.TakeCheckpoints = true;
  if (expansions) start.Axes = &fast.AxesOf(0);
  FastWalk<WalkMode::Measure> walk(engine, target, fast, true, true, std::move(start));
  walk.Run();
  engine.Box = walk.Box;
  walk.Publish(0, 2 * walk.Moves);
  fast.Measured.Tasks.push_back(
      {std::move(walk.Checkpoints), walk.Moves, walk.Segments, true, walk.X, walk.Y, walk.Id});
  fast.Measured.Spawned = false;
  fast.Measured.CheckpointsValid = walk.CheckpointsHold();
  return {walk.Moves, walk.Segments};
}

// Before a measuring pass: checkpoints and tasks in proportion to its size.
void PlanMeasuring(FastState& fast, std::int32_t depth) {
  fast.Measured.CheckpointsValid = false;
  fast.Measured.Tasks.clear();
  const std::uint32_t base = fast.Memo.Program().Begin(TokenProgram::AxiomText);
  const double size = fast.Memo.TextBound(base, fast.Memo.Program().End(TokenProgram::AxiomText), depth, 1e300);
  fast.Measured.SpawnMoves = std::max(size / SpawnShare, MinSpawnMoves);
  fast.Measured.CheckpointSpacing =
      std::uint64_t(std::clamp(size / CheckpointShare, double(MinCheckpointSpacing), double(MaxCheckpointSpacing)));
}

struct PassSetup {
  std::int32_t Depth;
  bool MeasureOnly;
  std::int32_t Id;  // the start heading
  bool Direct;      // the pixels are set directly, through Raster
  DirectRaster Raster;
};

// Runs the plan's choice; false only where a threaded path could not finish exactly.
bool RunPath(const PassChoice& choice, Engine& engine, DrawTarget& target, FastState& fast, const PassSetup& p,
             PassCounts& counts) {
  const DirectRaster* fit = p.Direct ? &p.Raster : nullptr;
  const std::size_t threads = choice.Threads;
  const bool expansions = choice.Expansions;
  switch (choice.Path) {
    case PassPath::Walker:
      // Walker sets no stamps: their segments then go through the target.
      counts = WalkerPass(engine, target, fast, p.Depth, p.MeasureOnly, p.Raster.Stamps ? nullptr : fit);
      return true;
    case PassPath::NoisyThreads:
      return TasksInParallel(engine, target, fast, p.Depth, p.Id, p.MeasureOnly, fit, threads, true, counts);
    case PassPath::ExpansionTasks:
      return TasksInParallel(engine, target, fast, p.Depth, p.Id, p.MeasureOnly, fit, threads, false, counts);
    case PassPath::NoisyTapes:
      counts = p.MeasureOnly
                   ? WalkInOrder<WalkMode::Measure>(engine, target, fast, p.Depth, p.Id, p.Raster, true, false, threads)
                   : WalkInOrder<WalkMode::Direct>(engine, target, fast, p.Depth, p.Id, p.Raster, true, false, threads);
      return true;
    case PassPath::MeasureThreads: return MeasureInParallel(engine, target, fast, p.Depth, p.Id, threads, counts);
    case PassPath::MeasureTapes: counts = MeasureTapes(engine, target, fast, p.Depth, p.Id, expansions); return true;
    case PassPath::CallbackTapes:
      counts = WalkInOrder<WalkMode::Callback>(engine, target, fast, p.Depth, p.Id, p.Raster, false, false);
      return true;
    case PassPath::DrawThreads: return DrawInParallel(engine, target, fast, p.Raster, threads, expansions, counts);
    case PassPath::DrawTapes:
      counts = p.Raster.Stamps
                   ? WalkInOrder<WalkMode::Stamp>(engine, target, fast, p.Depth, p.Id, p.Raster, false, expansions)
                   : WalkInOrder<WalkMode::Direct>(engine, target, fast, p.Depth, p.Id, p.Raster, false, expansions);
      return true;
  }
  return false;
}

std::uint64_t MeasuredMoves(const FastState& fast) {
  std::uint64_t moves = 0;
  for (const TaskRecord& task : fast.Measured.Tasks) moves += task.Moves;
  return moves;
}

// The target's stamps (the first segment of each pixel) where the drawing pass
// may set them itself: mode 0 without noise, whose segments are counted in order,
// on threads too.
StampGrid StampsFor(const Engine& engine, DrawTarget& target, const FastState& fast) {
  if (!FastTurtle::Applies(engine) || !fast.Memo.StepsFinite() || engine.Settings.DrawMode == 1) return {};
  return target.DirectStamps();
}

// The fit of a drawing pass that sets the target's pixels (or stamps) itself:
// where the target allows it and the geometry cannot raise; else none, and
// each segment goes through PlotSegment.
DirectRaster DirectFit(const Engine& engine, DrawTarget& target, const FastState& fast, bool& direct) {
  rtl::Bitmap8* bitmap = target.DirectBitmap();
  const StampGrid stamps = StampsFor(engine, target, fast);
  const BitGrid bits = bitmap || stamps.Stamps ? BitGrid{} : target.DirectBits();
  const FitBox& box = engine.Box;
  const double width = static_cast<double>(static_cast<long double>(box.MaxX) - box.MinX);
  const double height = static_cast<double>(static_cast<long double>(box.MaxY) - box.MinY);
  const double size = width > height ? width : height;
  direct = (bitmap != nullptr || stamps.Stamps != nullptr || bits.Words != nullptr) && engine.Settings.DrawMode != 1 &&
           !target.WantsFittedPoints() && std::isfinite(width) && std::isfinite(height) && size != 0;
  DirectRaster fit{};
  if (!direct) return fit;
  const FitFrame frame = target.Fit();
  fit = {frame.Square / size,
         box.MinX,
         box.MinY,
         frame.Margin,
         frame.Margin + frame.Square,
         bitmap          ? bitmap->Width()
         : stamps.Stamps ? stamps.Width
                         : bits.Width,
         bitmap          ? bitmap->Height()
         : stamps.Stamps ? stamps.Height
                         : bits.Height,
         bitmap && bitmap->Height() > 0 ? bitmap->Row(0) : nullptr,
         rtl::Bitmap8::NearestIndex(engine.Settings.LineColor),
         {},
         {},
         stamps.Stamps,
         bits.Words,
         bits.WordsPerRow};
  if (fit.Pixels == nullptr && fit.Stamps == nullptr && fit.Bits == nullptr) fit.Width = fit.Height = 0;
  // Pixel tables over the measured box, where the points of the pass lie
  // (all of them without noise); points outside take the formula.
  fit.Columns = PixelAxis(fit.Scale, box.MinX, fit.Margin, box.MinX, box.MaxX);
  fit.Rows = PixelAxis(fit.Scale, -box.MinY, fit.Bottom, -box.MaxY, -box.MinY);
  return fit;
}

// What the pass plan chooses from.
PassFacts FactsOf(const Engine& engine, DrawTarget& target, const FastState& fast, std::int32_t depth, bool measureOnly,
                  bool direct, const DirectRaster& fit) {
  PassFacts facts;
  facts.MeasureOnly = measureOnly;
  facts.Depth = depth;
  facts.StepsFinite = fast.Memo.StepsFinite();
  facts.Noisy = !FastTurtle::Applies(engine);
  facts.NoiseFinite = std::isfinite(engine.Settings.Noise);
  facts.Direct = direct;
  const std::uint32_t base = fast.Memo.Program().Begin(TokenProgram::AxiomText);
  // The measuring pass's count where it left one, else every move of the text.
  facts.Moves = measureOnly || facts.Noisy || fast.Measured.Tasks.empty()
                    ? fast.Memo.TextMoves(base, fast.Memo.Program().End(TokenProgram::AxiomText), depth)
                    : MeasuredMoves(fast);
  std::size_t chunks = 0;
  for (const TaskRecord& task : fast.Measured.Tasks) chunks += task.Checkpoints.size();
  facts.Checkpoints = fast.Measured.CheckpointsValid && fit.Width > 0 && chunks >= 2;
  facts.Cores = ThreadCount(engine);
  facts.MaskPixels = measureOnly ? 0 : std::size_t(fit.Width) * std::size_t(fit.Height);
  facts.MaskBits = fit.Bits ? 1 : fit.Stamps ? 64 : 8;
  facts.Expansions = ExpansionSummaries::Serve(depth);
  facts.Stamps = StampsFor(engine, target, fast).Stamps != nullptr;
  facts.HeadingsRepeat = !fast.Memo.Headings().Full();
  facts.Groups = std::any_of(fast.Memo.Program().Tokens().begin(), fast.Memo.Program().Tokens().end(),
                             [](const Token& t) { return t.Kind == TokenKind::Open; });
  return facts;
}

// The moves of the pass for its progress: every token of the axiom runs up to
// a "]" that ends it, whatever the turtle does; 0 where they are too many to count.
std::uint64_t ProgressTotal(const FastMemo& memo, std::int32_t depth) {
  const TokenProgram& program = memo.Program();
  const std::uint64_t moves =
      memo.TextMoves(program.Begin(TokenProgram::AxiomText), program.RunEnd(TokenProgram::AxiomText), depth);
  return moves < FastMemo::Saturated ? moves : 0;
}

PassProgress::Kind KindOf(bool measureOnly) {
  return measureOnly ? PassProgress::Kind::Measuring : PassProgress::Kind::Drawing;
}

PassChoice Chosen(const PassFacts& facts, std::optional<PassPath> wanted) {
  return wanted ? ForcedPath(*wanted, facts) : ChoosePath(facts);
}

// One pass once the memo matches the pass: its facts, the plan, the path.
PassCounts RunOnMemo(Engine& engine, DrawTarget& target, FastState& fast, std::int32_t depth, bool measureOnly,
                     std::optional<PassPath> wanted) {
  bool direct = false;
  const DirectRaster fit = measureOnly ? DirectRaster{} : DirectFit(engine, target, fast, direct);
  const PassFacts facts = FactsOf(engine, target, fast, depth, measureOnly, direct, fit);
  PassChoice choice = Chosen(facts, wanted);

  if (measureOnly) PlanMeasuring(fast, depth);
  // The drawing pass of noise takes other random numbers than any checkpoint.
  if (facts.Noisy) {
    fast.Measured.CheckpointsValid = false;
    fast.Measured.Tasks.clear();
  }
  const PassSetup setup{depth, measureOnly, fast.Memo.Headings().Intern(engine.Turtle.Heading, true), direct, fit};
  PassProgress* progress = engine.Progress;
  if (progress) progress->Start(KindOf(measureOnly), ProgressTotal(fast.Memo, depth));
  PassCounts counts;
  while (!RunPath(choice, engine, target, fast, setup, counts)) {
    choice = InOrder(facts);
    if (progress) progress->Restart();
  }
  counts.Path = choice.Path;
  return counts;
}

}  // namespace

PassCounts FastTurtle::Run(Engine& engine, DrawTarget& target, std::int32_t depth, std::string_view text,
                           bool measureOnly, std::optional<PassPath> path) {
  ThrowIfStopped(engine.Stop);
  PassFacts bare;
  bare.MeasureOnly = measureOnly;
  bare.Depth = depth;
  if (!Chosen(bare, path).Memo) {
    // Without tables per level the token walk is the one path there is, its
    // moves not counted ahead.
    if (engine.Progress) engine.Progress->Start(KindOf(measureOnly), 0);
    const TokenProgram program(engine.Rules, text);
    FrameStack frames{CallFrame(program, TokenProgram::AxiomText, depth)};
    return Walker(engine, target, measureOnly).Run(program, frames);
  }
  if (!engine.Fast || !engine.Fast->Memo.Matches(engine, text, depth)) {
    engine.Fast = std::make_shared<FastState>(engine, text, depth);
  }
  FastState& fast = *engine.Fast;
  fast.Memo.Stop = engine.Stop;
  fast.Memo.TurnsLeftOut = false;
  PassCounts counts = RunOnMemo(engine, target, fast, depth, measureOnly, path);
  counts.TurnsLeftOut = fast.Memo.TurnsLeftOut;
  counts.FreshSines = fast.Memo.Headings().Full();
  return counts;
}

}  // namespace engine
