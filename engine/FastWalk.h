// One walk of a pass over the memo's tapes: the token walk between tapes, the
// moves outside them, checkpoints, and the exact error state (a faulty tape
// is walked again by Walker). The tape loops are in TapeLoops.h, passing over
// whole expansions in WholeExpansions.h; choosing and threading passes is not here.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "engine/DrawTarget.h"
#include "engine/Engine.h"
#include "engine/ExpansionSummaries.h"
#include "engine/FastMemo.h"
#include "engine/FastState.h"
#include "engine/HeadingTable.h"
#include "engine/Plot.h"
#include "engine/StopCheck.h"
#include "engine/TaskQueue.h"
#include "engine/TokenProgram.h"
#include "engine/TurtleMath.h"
#include "engine/Walker.h"
#include "engine/WorkerPool.h"
#include "runtime/Bitmap8.h"
#include "runtime/Errors.h"
#include "runtime/LineMask.h"

namespace engine {

// Stamp: as Direct, with each pixel's first segment instead of its colour.
enum class WalkMode { Measure, Direct, Stamp, Callback };
// How a walk treats large groups: walk them, hand them to the task queue, or
// skip them because another chunk draws them.
enum class Spawn { Walk, Enqueue, Skip };

struct TaskStart {
  Frame Group;
  double X, Y;
  std::int32_t Id;
  rtl::RandomGenerator Random;  // with noise: where the group's random numbers start
};

enum class Outcome { Finished, Stopped };

// Thrown inside a parallel chunk when it cannot go on exactly; the drawing pass
// is then redone in order.
struct ChunkAbort {};


struct Point {
  double X, Y;
};

// The positions a tape's loop keeps for its open groups (the top is where the
// turtle stands), with three entries of room above the top, and beside each
// position the drawing loop's pixel of it. One block, so that one index
// reaches all three.
struct TapeStacks {
  static constexpr std::size_t Size = MaxTapeOps + 8;
  double X[Size], Y[Size];
  std::uint64_t Pixel[Size];  // column index | row index << 32, in the pixel tables
};

// Everything a walk starts from, set once: where it stands, what it has done
// before (a chunk of a pass), and how it walks.
struct WalkStart {
  FrameStack Frames;
  double X = 0, Y = 0;
  std::int32_t Id = 0;
  std::uint64_t Moves = 0, Segments = 0;
  FitBox Box;
  rtl::RandomGenerator StartRandom;  // the generator where the pass starts
  std::uint64_t StopAt = UINT64_MAX;
  bool TakeCheckpoints = false;
  DirectRaster Raster{};
  Spawn Groups = Spawn::Walk;
  TaskQueue<TaskStart>* Queue = nullptr;
  // With noise every move draws its two random numbers and takes its sines;
  // the tapes still give the order of the moves and their headings.
  bool Noisy = false;
  long double Spread = 0;
  rtl::RandomGenerator Random;  // where this walk's random numbers start
  // With noise, threads that compute the sines of long tapes ahead of the adds.
  WorkerPool* Pool = nullptr;
  // Without noise, measuring or setting pixels: whole expansions are passed
  // over through the memo's effects, with this thread's walker of one axis.
  AxisWalker* Axes = nullptr;
};

// The start of a whole pass from the engine's state, at heading id.
WalkStart PassStart(const Engine& engine, const FastMemo& memo, std::int32_t depth, std::int32_t id);
// The start of a group split off as a task of that pass.
WalkStart GroupStart(const Engine& engine, const TaskStart& task);

template <WalkMode M>
class FastWalk {
 public:
  // exact: in order on the engine's own state, raising errors where the
  // interpreter does; otherwise a part of a parallel pass that gives up with
  // ChunkAbort instead. build: may add tapes and headings (locked when parallel).
  FastWalk(Engine& engine, DrawTarget& target, FastState& fast, bool exact, bool build, WalkStart start)
      : Frames(std::move(start.Frames)),
        X(start.X),
        Y(start.Y),
        Id(start.Id),
        Moves(start.Moves),
        Segments(start.Segments),
        Box(start.Box),
        StartRandom(start.StartRandom),
        StopAt(start.StopAt),
        TakeCheckpoints(start.TakeCheckpoints),
        Raster(start.Raster),
        Groups(start.Groups),
        Queue(start.Queue),
        Noisy(start.Noisy),
        Spread(start.Spread),
        Random(start.Random),
        Pool(start.Pool),
        engine_(engine),
        target_(target),
        fast_(fast),
        memo_(fast.Memo),
        exact_(exact),
        build_(build),
        locked_(build && !exact),
        tokens_(fast.Memo.Program().Tokens()),
        stop_(engine.Stop, engine.Progress, Moves),
        axes_(M == WalkMode::Callback ? nullptr : start.Axes) {}

  // What the walk does as it goes: where it stands and what it has done.
  FrameStack Frames;
  double X, Y;
  std::int32_t Id;
  std::uint64_t Moves, Segments;
  FitBox Box;
  std::vector<Checkpoint> Checkpoints;
  // How it walks, from its start.
  const rtl::RandomGenerator StartRandom;
  const std::uint64_t StopAt;
  const bool TakeCheckpoints;
  const DirectRaster Raster;
  const Spawn Groups;
  TaskQueue<TaskStart>* const Queue;
  const bool Noisy;
  const long double Spread;
  rtl::RandomGenerator Random;
  WorkerPool* const Pool;
  static constexpr std::uint64_t MinAheadMoves = 256;

  Outcome Run() {
    const Outcome outcome = Walk();
    stop_.Report();  // the moves since the last stop point
    return outcome;
  }

 private:
  Outcome Walk() {
    const double turnAngle = engine_.Settings.TurnAngle;
    stop_.Now();
    while (!Frames.empty()) {
      stop_.Tick();
      if (Moves >= StopAt) return Outcome::Stopped;
      if (TakeCheckpoints && Moves >= nextCheckpoint_) TakeCheckpoint();
      Frame& f = Frames.back();
      if (f.Pos >= f.End) {
        Return();
        continue;
      }
      const Token& t = tokens_[f.Base + f.Pos++];
      switch (t.Kind) {
        case TokenKind::Letter:
          if (f.Depth > 0) {
            const std::int32_t d = f.Depth;
            const std::size_t slot = memo_.Slot(t.Letter, d);
            const std::uint8_t does = memo_.Does(slot);
            if (does == DoesNothing) break;
            if (does == DoesTurnsOnly && memo_.LeadsNowhere(Frames, t.Letter, d, memo_.Headings().Value(Id))) break;
            if (axes_ != nullptr && memo_.ExpansionMoves(slot) >= ExpansionSummaries::MinMoves && !SplitsOff(slot) &&
                Summarized(slot, t.Letter, d))
              break;
            if (memo_.Tapeable(slot) && ReplayWhole(slot)) {
              const std::int32_t tape = TapeFor(t.Letter, d);
              if (tape >= 0) {
                const Tape& run = memo_.Tapes()[std::size_t(tape)];
                stop_.Tick(run.PackedLength);
                ++uses_;
                RunTape(run, t.Letter, d);
                break;
              }
            }
            Frames.push_back(CallFrame(memo_.Program(), t.Letter, d - 1));
            break;
          }
          [[fallthrough]];  // at depth 0 a letter does its move
        case TokenKind::Move:
          if (t.Move != MoveKind::None) Move(t.Move == MoveKind::Draw, Level(f.Depth));
          break;
        case TokenKind::Digits: f.Count = f.Count * t.A + t.B; break;
        case TokenKind::Turn: {
          const std::int32_t next = Turn(f.Count, t.Plus, turnAngle);
          if (next == OverflowId) {
            if constexpr (M == WalkMode::Measure) engine_.Box = Box;
            Publish(Level(f.Depth), 2 * Moves);
            Abort<rtl::EOverflow>();
          }
          // A walk that may not add headings (a chunk of the drawing pass on
          // threads) meets one it does not know, or the table is full.
          if (next == NoId) {
            if (!exact_ || !build_) throw ChunkAbort();
            --f.Pos;  // the turn is taken again, with room or by the plain walk
            if (ForgetPays()) {
              ForgetHeadings();
              break;
            }
            HandOver(memo_.Headings().Value(Id));
            return Outcome::Finished;
          }
          Id = next;
          f.Count = 0;
          break;
        }
        case TokenKind::Open: {
          const Frame group = GroupFrame(f, Id, X, Y, 0, 0);
          const std::uint32_t close = std::min(t.A, f.End);
          f.Pos = std::min(t.A + 1, f.End);
          f.Count = 0;
          if (Groups != Spawn::Walk && Frames.size() < MaxSpawnFrames &&
              memo_.TextBound(group.Base + group.Pos, group.Base + close, group.Depth, fast_.Measured.SpawnMoves) >=
                  fast_.Measured.SpawnMoves) {
            // With noise the walk goes on with the random numbers after the
            // group's: its exact move count says how many.
            const std::uint64_t moves =
                Noisy ? memo_.TextMoves(group.Base + group.Pos, group.Base + close, group.Depth) : 0;
            if (moves < FastMemo::Saturated) {
              if (Groups == Spawn::Enqueue) Queue->Push({group, X, Y, Id, Random});
              Random.Skip(2 * moves);
              break;
            }
          }
          Frames.push_back(group);
          break;
        }
        case TokenKind::Close: Return(); break;
      }
    }
    return Outcome::Finished;
  }

 public:
  std::int32_t Level(std::int32_t depth) const { return memo_.Depth() > 0 ? memo_.Depth() - depth : 0; }

  // The turtle, the step of a level and the generator as the interpreter
  // would leave them after the given number of random draws.
  void Publish(std::int32_t level, std::uint64_t draws) {
    engine_.Turtle = {X, Y, handedOver_ ? plainHeading_ : memo_.Headings().Value(Id),
                      memo_.StepTable()[std::size_t(level)]};
    engine_.Random = StartRandom;
    engine_.Random.Skip(draws);
  }

  // Whether the checkpoints taken cover the pass: not where the heading table
  // filled up, and the pass ended as a plain walk or forgot its headings.
  bool CheckpointsHold() const { return !handedOver_ && !forgot_; }

 private:
  template <typename Error>
  [[noreturn]] void Abort() {
    if (!exact_) throw ChunkAbort();
    throw Error();
  }

  // Walks that build while others walk ask the memo under its lock, and
  // first their own caches of what they asked: tapes and turns come back.
  std::int32_t TapeFor(int letter, std::int32_t depth) {
    if (!locked_) return memo_.TapeFor(letter, depth, Id, build_);
    const std::uint64_t key = memo_.ExpansionKey(letter, depth, Id);
    if (const std::int32_t* known = cache_->Tapes.Find(key)) return *known;
    std::lock_guard<std::mutex> lock(memo_.Lock());
    const std::int32_t tape = memo_.TapeFor(letter, depth, Id, true);
    cache_->Tapes.Put(key, tape);
    return tape;
  }

  std::int32_t Turn(std::uint32_t count, bool plus, double turnAngle) {
    if (!locked_) return memo_.Headings().Turn(Id, count, plus, turnAngle, build_);
    const std::uint64_t key = (std::uint64_t(Id) << 33 | std::uint64_t(count) << 1 | plus) + 1;
    if (const std::int32_t* known = cache_->Turns.Find(key)) return *known;
    std::lock_guard<std::mutex> lock(memo_.Lock());
    const std::int32_t next = memo_.Headings().Turn(Id, count, plus, turnAngle, true);
    cache_->Turns.Put(key, next);
    return next;
  }

  void TakeCheckpoint() {
    nextCheckpoint_ = Moves + spacing_;
    if (Frames.size() > MaxCheckpointFrames) return;
    Checkpoints.push_back({Frames, X, Y, Id, Moves, Segments});
    if (Checkpoints.size() >= MaxCheckpoints) {
      // Keep every other one and space the next ones twice as far.
      std::size_t kept = 0;
      for (std::size_t i = 0; i < Checkpoints.size(); i += 2) Checkpoints[kept++] = std::move(Checkpoints[i]);
      Checkpoints.resize(kept);
      spacing_ *= 2;
    }
  }

  void Return() {
    const Frame& f = Frames.back();
    if (f.Group) {
      X = f.SavedX;
      Y = f.SavedY;
      Id = f.SavedId;
    }
    Frames.pop_back();
  }

  // One move outside any tape.
  void Move(bool draw, std::int32_t level) {
    const long double step = memo_.StepTable()[std::size_t(level)];
    const double heading = memo_.Headings().Value(Id);
    const double newX = Noisy ? static_cast<double>(X + NoisyDx(step, heading, Random.Next(), Spread))
                              : static_cast<double>(X + step * memo_.Headings().Sin(Id));
    if (std::isinf(newX)) {
      if constexpr (M == WalkMode::Measure) engine_.Box = Box;
      Publish(level, 2 * Moves + 1);
      Abort<rtl::EOverflow>();
    }
    const double newY = Noisy ? static_cast<double>(Y + NoisyDy(step, heading, Random.Next(), Spread))
                              : static_cast<double>(Y + step * memo_.Headings().Cos(Id));
    if (std::isinf(newY)) {
      if constexpr (M == WalkMode::Measure) engine_.Box = Box;
      Publish(level, 2 * Moves + 2);
      Abort<rtl::EOverflow>();
    }
    ++Moves;
    if (draw) {
      ++Segments;
      if constexpr (M == WalkMode::Measure) {
        Extend(X, Y, newX, newY);
      } else {
        try {
          Plot(X, Y, newX, newY);
        } catch (const ChunkAbort&) {
          throw;
        } catch (...) {
          if (!exact_) throw ChunkAbort();
          Publish(level, 2 * Moves);
          throw;
        }
      }
    }
    X = newX;
    Y = newY;
  }

  void Extend(double x1, double y1, double x2, double y2) {
    Box.MaxX = std::max(Box.MaxX, std::max(x1, x2));
    Box.MaxY = std::max(Box.MaxY, std::max(y1, y2));
    Box.MinX = std::min(Box.MinX, std::min(x1, x2));
    Box.MinY = std::min(Box.MinY, std::min(y1, y2));
  }

  void Plot(double x1, double y1, double x2, double y2) {
    if constexpr (M == WalkMode::Callback) {
      PlotSegment(engine_, target_, x1, y1, x2, y2);
    } else if constexpr (M == WalkMode::Stamp) {
      const DirectRaster& r = Raster;
      StampLinePixels(r.Stamps, r.Width, r.Height, Segments - 1, r.Column(x1), r.Row(y1), r.Column(x2), r.Row(y2));
    } else {
      const DirectRaster& r = Raster;
      if (r.Bits)
        rtl::LineMask::SetLine(r.Bits, r.BitWords, r.Width, r.Height, r.Column(x1), r.Row(y1), r.Column(x2), r.Row(y2));
      else SetLinePixels(r.Pixels, r.Width, r.Height, r.Value, r.Column(x1), r.Row(y1), r.Column(x2), r.Row(y2));
    }
  }

  // Whether a pass in tasks walks into the expansion rather than passing over
  // it: one large enough to hold a group that becomes a task of its own.
  // Passed over, its walk (and, where it crosses a binade, the walks of
  // each axis through it) would stay on this thread. Bench row: "full Draw,
  // depth 14, all cores".
  bool SplitsOff(std::size_t slot) const {
    return Groups == Spawn::Enqueue && double(memo_.ExpansionMoves(slot)) >= fast_.Measured.SpawnMoves;
  }

  // Passing over whole expansions (WholeExpansions.h): where the effect of
  // the expansion of letter at depth on both axes is known from where the walk
  // stands (or one axis walks it alone) and, drawing, nothing it draws is new.
  bool Summarized(std::size_t slot, int letter, std::int32_t depth);
  // Whether the effect on one axis holds from value; walk then stands for
  // it, else walk holds only the start. effect: what was found (a copy in
  // held), whether it holds or not.
  bool AxisEffectFrom(std::size_t slot, int letter, std::int32_t depth, Axis axis, double value, AxisWalk& walk,
                      const AxisEffect*& effect, AxisEffect& held);
  // Whether the axes of an expansion that leaves a binade are worth walking:
  // the pixels it may reach look set, judged from its effects (or from where
  // an axis's walk is held already), or nothing is known of an axis yet.
  static constexpr std::uint64_t MaxBlindWalkMoves = 4096;
  bool WorthWalking(std::uint64_t moves, bool hx, const AxisWalk& wx, const AxisEffect* ex, bool hy, const AxisWalk& wy,
                    const AxisEffect* ey) const;
  // Near where an axis's drawn ends lie: exactly where its walk is held, else
  // the integer model's from the effect; false where neither is known.
  bool DrawnNear(bool held, const AxisWalk& walk, const AxisEffect* e, double from, bool& draws, double& low,
                 double& high) const;
  // Whether segments with ends in the given box, or in the pixel rectangle
  // c1 .. c2, r1 .. r2, can set no pixel that is not set already.
  bool NothingNew(double minX, double maxX, double minY, double maxY) const;
  bool NothingNew(std::int32_t c1, std::int32_t c2, std::int32_t r1, std::int32_t r2, bool exact) const;
  static constexpr std::int64_t MaxCheckedPixels = 64 * 64;
  // Whether a pixel holds what this pass sets there: the colour, or a first
  // segment before the next one (a later one may come from another thread).
  bool IsSet(std::int32_t column, std::int32_t row) const {
    const std::size_t at = std::size_t(row) * std::size_t(Raster.Width) + std::size_t(column);
    if constexpr (M == WalkMode::Stamp) return Raster.Stamps[at] < Segments;
    else if (Raster.Bits)
      return Raster.Bits[std::size_t(row) * Raster.BitWords + std::size_t(column) / 64] >> (column % 64) & 1;
    else return Raster.Pixels[at] == Raster.Value;
  }
  // Tiles of 8 x 8 pixels found set whole, which a pass never unsets.
  static constexpr int TileBits = 3, TileMask = (1 << TileBits) - 1;
  std::size_t TileColumns() const { return std::size_t((Raster.Width + TileMask) >> TileBits); }
  mutable std::vector<std::uint8_t> fullTiles_;

  // After a tape replayed without a fault: the walk stands where it ended.
  void EndTape(const Tape& tape, Point end) {
    X = end.X;
    Y = end.Y;
    Id = tape.ExitId;
    Moves += tape.Moves;
    Segments += tape.Segments;
  }

  // Whether an expansion that was not passed over replays its tape whole.
  // Drawing, one of more than MaxReplayedMoves is gone into instead, so that
  // its parts whose pixels are set are passed over: plant-bush at depth 11
  // replays 21 M moves instead of 73 M (bench row "plant-bush, full Draw").
  bool ReplayWhole(std::size_t slot) const {
    if constexpr (M == WalkMode::Direct || M == WalkMode::Stamp)
      return axes_ == nullptr || memo_.ExpansionMoves(slot) <= MaxReplayedMoves;
    return true;
  }
  static constexpr std::uint64_t MaxReplayedMoves = 64;

  void RunTape(const Tape& tape, int letter, std::int32_t depth) {
    if constexpr (M != WalkMode::Callback) {
      if (Noisy) {
        NoisyTape(tape, letter, depth);
        return;
      }
    }
    if constexpr (M == WalkMode::Callback) {
      CallbackTape(tape);
    } else {
      // A tape this walk ran before from the very same start adds nothing to
      // the box, and sets no pixel (nor a lower first segment), that it did
      // not then: the walk only goes to where it ended. Bench rows "measuring
      // pass" and "full Draw (both passes, raster), depth 10, 1 thread": a
      // fifth of the moves of the default figure are such tapes.
      const bool remember = tape.Moves >= MinWalkedMoves;
      const std::uint64_t key = remember ? WalkedKey(tape) : 0;
      if (remember) {
        const WalkedTape* walked = walkedTapes_.Find(key);
        if (walked != nullptr && walked->Of == &tape && std::bit_cast<std::uint64_t>(walked->X) == std::bit_cast<std::uint64_t>(X) &&
            std::bit_cast<std::uint64_t>(walked->Y) == std::bit_cast<std::uint64_t>(Y)) {
          EndTape(tape, {walked->EndX, walked->EndY});
          return;
        }
      }
      const double x = X, y = Y;
      bool fromTape;
      if constexpr (M == WalkMode::Measure) fromTape = MeasureTape(tape, letter, depth);
      else fromTape = DirectTape(tape, letter, depth);
      if (remember && fromTape) walkedTapes_.Put(key, {&tape, x, y, X, Y});
    }
  }

  // The tape loops (TapeLoops.h): measuring, setting pixels, with noise, and
  // through the target.
  // Each false where Walker replayed the tape's expansion instead.
  bool MeasureTape(const Tape& tape, int letter, std::int32_t depth);
  bool DirectTape(const Tape& tape, int letter, std::int32_t depth);
  template <typename Cell>
  bool DirectTapeOn(const Tape& tape, int letter, std::int32_t depth);
  // The drawing loop where every point lies in both pixel tables: false where
  // one does not (the tape is then run by DirectTapeOn, which sets the same
  // pixels again and meets the fault where it is).
  template <typename Cell>
  bool TableTapeOn(const Tape& tape);
  // Whether the pixel tables cover more than one pixel each and lie inside the raster.
  bool TablesInside() const;
  // Tapes run from where they started, and where they ended, by WalkedKey.
  struct WalkedTape {
    const Tape* Of = nullptr;
    double X = 0, Y = 0, EndX = 0, EndY = 0;
  };
  static constexpr std::uint64_t MinWalkedMoves = 16;
  std::uint64_t WalkedKey(const Tape& tape) const {
    const std::uint64_t index = std::uint64_t(&tape - memo_.Tapes().data());
    const std::uint64_t x = std::bit_cast<std::uint64_t>(X), y = std::bit_cast<std::uint64_t>(Y);
    return ((index * 0x9e3779b97f4a7c15ull ^ x) * 0xc2b2ae3d27d4eb4full ^ y) | 1;  // never 0
  }
  // One a walk, so small (48 KB): tasks and chunks each have a walk of their own.
  TaggedCache<WalkedTape, 10> walkedTapes_;
  void NoisyTape(const Tape& tape, int letter, std::int32_t depth);
  template <typename Cell>
  void NoisyTapeOn(const Tape& tape, int letter, std::int32_t depth);
  void DisplaceAhead(const Tape& tape);
  void CallbackTape(const Tape& tape);

  [[noreturn]] void Fail(const Step& s, std::uint64_t draws) {
    Id = s.Id;
    Publish(s.Level, draws);
    throw rtl::EOverflow();
  }

  // Where the heading table is full: whether the tapes came back often enough
  // (as parts of others, or replayed or passed over by the walk) that starting
  // the table anew pays, as for headings that drift but repeat; else the
  // pass goes on as a plain walk.
  bool ForgetPays() const {
    std::size_t groups = 0;
    for (const Frame& f : Frames) groups += f.Group;
    return memo_.TapeHits() + uses_ >= MinUsesPerTape * memo_.Tapes().size() && groups < HeadingTable::MaxHeadings / 2;
  }
  static constexpr std::uint64_t MinUsesPerTape = 2;

  // Starts the memo's headings, tapes and effects anew from the headings the
  // walk holds (its own and those its open groups restore).
  void ForgetHeadings() {
    const double heading = memo_.Headings().Value(Id);
    for (Frame& f : Frames)
      if (f.Group) f.SavedHeading = memo_.Headings().Value(f.SavedId);
    fast_.ForgetHeadings();
    Id = memo_.Headings().Intern(heading, true);
    for (Frame& f : Frames)
      if (f.Group) f.SavedId = memo_.Headings().Intern(f.SavedHeading, true);
    Checkpoints.clear();  // their ids are gone
    walkedTapes_.Clear();  // and the tapes, whose places new ones take
    forgot_ = true;
    uses_ = 0;
  }

  double StepAt(std::int32_t depth) const { return memo_.StepTable()[std::size_t(Level(depth))]; }

  // The rest of the pass from where the walk stands, with the turtle's
  // heading, as the plain interpreter walks it (Walker with fresh sines):
  // where the headings do not repeat, nothing more is interned or recorded.
  void HandOver(double heading) {
    FrameStack frames = std::move(Frames);
    Frames.clear();
    for (std::size_t i = 0; i < frames.size(); ++i) {
      Frame& f = frames[i];
      if (f.Group) {
        f.SavedHeading = memo_.Headings().Value(f.SavedId);
        f.SavedStep = StepAt(f.Depth);
      } else if (i > 0) {
        f.SavedStep = StepAt(f.Depth + 1);  // the caller's
      }
    }
    if constexpr (M == WalkMode::Measure) engine_.Box = Box;
    Publish(0, 2 * Moves);
    engine_.Turtle = {X, Y, heading, frames.empty() ? StepAt(memo_.Depth()) : StepAt(frames.back().Depth)};
    const bool pixels = M == WalkMode::Direct || M == WalkMode::Stamp;
    Walker walker(engine_, target_, M == WalkMode::Measure, SkipTable{&memo_}, pixels ? &Raster : nullptr, Segments);
    TakeWalkerResult(walker.Run(memo_.Program(), frames));
    plainHeading_ = engine_.Turtle.Heading;
    handedOver_ = true;
  }

  // After Walker ran from where the walk stood: the walk goes on from where it ended.
  void TakeWalkerResult(const PassCounts& counts) {
    Moves += counts.Moves;
    stop_.ReportedElsewhere(counts.Moves);
    Segments += counts.Segments;
    X = engine_.Turtle.X;
    Y = engine_.Turtle.Y;
    if constexpr (M == WalkMode::Measure) Box = engine_.Box;
    Random = engine_.Random;
  }

  // Runs the expansion of a tape again through Walker from the state before
  // it, so that an error is raised exactly where the interpreter raises it.
  void Replay(int letter, std::int32_t depth) {
    if (!exact_) throw ChunkAbort();
    const std::int32_t level = Level(depth);
    if constexpr (M == WalkMode::Measure) engine_.Box = Box;
    Publish(level + 1, 2 * Moves);
    FrameStack frames{CallFrame(memo_.Program(), letter, depth - 1)};
    Walker walker(engine_, target_, M == WalkMode::Measure);
    // Walker did not raise after all: take its result and go on.
    TakeWalkerResult(walker.Run(memo_.Program(), frames));
    const std::int32_t id = memo_.Headings().Intern(engine_.Turtle.Heading, true);
    if (id == NoId) HandOver(engine_.Turtle.Heading);
    else Id = id;
  }

  Engine& engine_;
  DrawTarget& target_;
  FastState& fast_;
  FastMemo& memo_;
  bool exact_, build_, locked_;
  const std::vector<Token>& tokens_;
  StopCheck stop_;
  // Saved positions of the groups open inside a tape when ops run one by one;
  // a tape opens fewer groups than it has ops.
  std::vector<double> pushed_ = std::vector<double>(M == WalkMode::Callback ? 2 * (MaxTapeOps + 1) : 0);
  // The position stacks of packed ops.
  const std::unique_ptr<TapeStacks> stacks_ = std::make_unique<TapeStacks>();
  const bool tablesInside_ = (M == WalkMode::Direct || M == WalkMode::Stamp) && TablesInside();
  AxisWalker* const axes_;  // this thread's walker of one axis, where expansions are passed over
  struct LockedCache {
    TaggedCache<std::int32_t, 12> Tapes, Turns;
  };
  std::unique_ptr<LockedCache> cache_ = locked_ ? std::make_unique<LockedCache>() : nullptr;
  // A long noisy tape's moves and their displacements, computed ahead.
  std::vector<long double> aheadStep_, aheadHeading_, aheadX_, aheadY_;
  bool handedOver_ = false, forgot_ = false;
  std::uint64_t uses_ = 0;  // tapes replayed and expansions passed over since the table started
  double plainHeading_ = 0;
  std::uint64_t nextCheckpoint_ = 0;
  std::uint64_t spacing_ = fast_.Measured.CheckpointSpacing;
};

inline FrameStack StartFrames(const FastMemo& memo, std::int32_t depth) {
  return {CallFrame(memo.Program(), TokenProgram::AxiomText, depth)};
}

inline WalkStart PassStart(const Engine& engine, const FastMemo& memo, std::int32_t depth, std::int32_t id) {
  WalkStart start;
  start.Frames = StartFrames(memo, depth);
  start.X = engine.Turtle.X;
  start.Y = engine.Turtle.Y;
  start.Id = id;
  start.Box = engine.Box;
  start.StartRandom = engine.Random;
  start.Random = engine.Random;
  start.Spread = 2.0L * engine.Settings.Noise;
  return start;
}

inline WalkStart GroupStart(const Engine& engine, const TaskStart& task) {
  WalkStart start;
  start.Frames = {task.Group};
  start.X = task.X;
  start.Y = task.Y;
  start.Id = task.Id;
  start.Box = engine.Box;
  start.StartRandom = engine.Random;
  start.Random = task.Random;
  start.Spread = 2.0L * engine.Settings.Noise;
  return start;
}

// A drawing chunk: from a measuring pass's checkpoint to stopAt moves.
inline WalkStart CheckpointStart(const Checkpoint& from, std::uint64_t stopAt) {
  WalkStart start;
  start.Frames = from.Frames;
  start.X = from.X;
  start.Y = from.Y;
  start.Id = from.Id;
  start.Moves = from.Moves;
  start.Segments = from.Segments;
  start.StopAt = stopAt;
  return start;
}

}  // namespace engine

#include "engine/TapeLoops.h"
#include "engine/WholeExpansions.h"
