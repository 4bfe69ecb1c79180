#include "engine/FastTurtle.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/FastMemo.h"
#include "engine/HeadingTable.h"
#include "engine/Plot.h"
#include "engine/StopCheck.h"
#include "engine/TaskQueue.h"
#include "engine/TokenProgram.h"
#include "engine/TurtleMath.h"
#include "engine/Walker.h"
#include "runtime/Bitmap8.h"
#include "runtime/Errors.h"

namespace engine {

namespace {

enum class Mode { Measure, Direct, Callback };
// How a walk treats large groups: walk them, hand them to the task queue, or
// skip them because another chunk draws them.
enum class Spawn { Walk, Enqueue, Skip };

struct TaskStart {
  Frame Group;
  double X, Y;
  std::int32_t Id;
};

enum class Outcome { Finished, Stopped, NeedsWalker };

// Thrown inside a parallel chunk when it cannot go on exactly; the drawing pass
// is then redone in order.
struct ChunkAbort {};

using Fit = DirectRaster;

struct Point {
  double X, Y;
};

template <Mode M>
class FastWalk {
 public:
  // exact: in order on the engine's own state, raising errors where the
  // interpreter does; otherwise a part of a parallel pass that gives up with
  // ChunkAbort instead. build: may add tapes and headings (locked when parallel).
  FastWalk(Engine& engine, DrawTarget& target, FastMemo& memo, bool exact, bool build = true)
      : engine_(engine), target_(target), memo_(memo), exact_(exact), build_(build), locked_(build && !exact),
        tokens_(memo.Program().Tokens()), stop_(engine.Stop) {}

  FrameStack Frames;
  double X = 0, Y = 0;
  std::int32_t Id = 0;
  std::uint64_t Moves = 0, Segments = 0;
  FitBox Box;
  rtl::RandomGenerator StartRandom;
  std::uint64_t StopAt = UINT64_MAX;
  bool TakeCheckpoints = false;
  std::vector<Checkpoint> Checkpoints;
  Fit Raster{};
  Spawn Groups = Spawn::Walk;
  TaskQueue<TaskStart>* Queue = nullptr;
  // With noise every move draws its two random numbers and takes its sines;
  // the tapes still give the order of the moves and their headings.
  bool Noisy = false;
  long double Spread = 0;
  rtl::RandomGenerator Random;

  Outcome Run() {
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
            const std::uint8_t effect = memo_.Effect(slot);
            if (effect == EffectNone) break;
            if (effect == EffectTurnsOnly && memo_.LeadsNowhere(Frames, t.Letter, d, memo_.Headings().Value(Id))) break;
            if (memo_.Tapeable(slot)) {
              const std::int32_t tape = TapeFor(t.Letter, d);
              if (tape >= 0) {
                const Tape& run = memo_.Tapes()[std::size_t(tape)];
                stop_.Tick(run.PackedLength);
                RunTape(run, t.Letter, d);
                break;
              }
            }
            const std::uint32_t base = memo_.Program().Begin(t.Letter);
            Frames.push_back({base, 0, memo_.Program().End(t.Letter) - base, d - 1, 0, false, 0, 0, 0, 0, 0});
          } else if (t.Letter == 'f' - 'a' || t.Letter == 'g' - 'a') {
            Move(t.Letter == 'f' - 'a', Level(f.Depth));
          }
          break;
        case TokenKind::Bar:
          Move(true, Level(f.Depth));
          break;
        case TokenKind::Digits:
          f.Count = f.Count * t.A + t.B;
          break;
        case TokenKind::Plus:
        case TokenKind::Minus: {
          const std::int32_t next = Turn(f.Count, t.Kind == TokenKind::Plus, turnAngle);
          if (next == OverflowId) {
            if constexpr (M == Mode::Measure) engine_.Box = Box;
            Publish(Level(f.Depth), 2 * Moves);
            Abort<rtl::EOverflow>();
          }
          if (next == NoId) {
            if (!exact_) throw ChunkAbort();
            --f.Pos;  // Walker goes on from this turn
            return Outcome::NeedsWalker;
          }
          Id = next;
          f.Count = 0;
          break;
        }
        case TokenKind::Open: {
          const Frame group{f.Base, f.Pos, f.End, f.Depth, 0, true, Id, X, Y, 0, 0};
          const std::uint32_t close = std::min(t.A, f.End);
          f.Pos = std::min(t.A + 1, f.End);
          f.Count = 0;
          if (Groups != Spawn::Walk && Frames.size() < MaxSpawnFrames && memo_.TextBound(group.Base + group.Pos, group.Base + close, group.Depth,
                                                       memo_.Measured.SpawnMoves) >= memo_.Measured.SpawnMoves) {
            if (Groups == Spawn::Enqueue) Queue->Push({group, X, Y, Id});
            break;
          }
          Frames.push_back(group);
          break;
        }
        case TokenKind::Close:
          Return();
          break;
      }
    }
    return Outcome::Finished;
  }

  std::int32_t Level(std::int32_t depth) const { return memo_.Depth() > 0 ? memo_.Depth() - depth : 0; }

  // The turtle, the step of a level and the generator as the interpreter
  // would leave them after the given number of random draws.
  void Publish(std::int32_t level, std::uint64_t draws) {
    engine_.Turtle = {X, Y, memo_.Headings().Value(Id), memo_.StepTable()[std::size_t(level)]};
    engine_.Random = StartRandom;
    engine_.Random.Skip(draws);
  }

  // Converts the walk's stack for Walker, which takes over from here.
  FrameStack WalkerFrames() const {
    FrameStack frames = Frames;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      Frame& f = frames[i];
      const std::int32_t level = Level(f.Depth);
      if (f.Group) {
        f.SavedHeading = memo_.Headings().Value(f.SavedId);
        f.SavedStep = memo_.StepTable()[std::size_t(level)];
      } else if (i > 0) {
        f.SavedStep = memo_.StepTable()[std::size_t(level - 1)];
      }
    }
    return frames;
  }

 private:
  template <typename Error>
  [[noreturn]] void Abort() {
    if (!exact_) throw ChunkAbort();
    throw Error();
  }

  std::int32_t TapeFor(int letter, std::int32_t depth) {
    if (!locked_) return memo_.TapeFor(letter, depth, Id, build_);
    std::lock_guard<std::mutex> lock(memo_.Lock());
    return memo_.TapeFor(letter, depth, Id, true);
  }

  std::int32_t Turn(std::uint32_t count, bool plus, double turnAngle) {
    if (!locked_) return memo_.Headings().Turn(Id, count, plus, turnAngle, build_);
    std::lock_guard<std::mutex> lock(memo_.Lock());
    return memo_.Headings().Turn(Id, count, plus, turnAngle, true);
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
    const double newX = Noisy ? static_cast<double>(X + step * TurtleSin(heading + (Random.Next() - 0.5L) * Spread))
                              : static_cast<double>(X + step * memo_.Headings().Sin(Id));
    if (std::isinf(newX)) {
      if constexpr (M == Mode::Measure) engine_.Box = Box;
      Publish(level, 2 * Moves + 1);
      Abort<rtl::EOverflow>();
    }
    const double newY = Noisy ? static_cast<double>(Y + step * TurtleCos(heading + (Random.Next() - 0.5L) * Spread))
                              : static_cast<double>(Y + step * memo_.Headings().Cos(Id));
    if (std::isinf(newY)) {
      if constexpr (M == Mode::Measure) engine_.Box = Box;
      Publish(level, 2 * Moves + 2);
      Abort<rtl::EOverflow>();
    }
    ++Moves;
    if (draw) {
      ++Segments;
      if constexpr (M == Mode::Measure) {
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
    if constexpr (M == Mode::Callback) {
      PlotSegment(engine_, target_, x1, y1, x2, y2);
    } else {
      const Fit& r = Raster;
      Line(r.Column(x1), r.Row(y1), r.Column(x2), r.Row(y2));
    }
  }

  void Line(std::int32_t c1, std::int32_t r1, std::int32_t c2, std::int32_t r2) {
    const Fit& r = Raster;
    std::uint8_t* pixels = r.Pixels;
    const int width = r.Width;
    const std::uint8_t value = r.Value;
    rtl::Bitmap8::RasterLine(r.Width, r.Height, c1, r1, c2, r2,
                             [pixels, width, value](int x, int y) { pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = value; });
  }

  void RunTape(const Tape& tape, int letter, std::int32_t depth) {
    if constexpr (M != Mode::Callback) {
      if (Noisy) {
        NoisyTape(tape, letter, depth);
        return;
      }
    }
    if constexpr (M == Mode::Measure) {
      MeasureTape(tape, letter, depth);
    } else if constexpr (M == Mode::Direct) {
      DirectTape(tape, letter, depth);
    } else {
      CallbackTape(tape);
    }
  }

  // The measuring loop: the work per move is the position update and the box.
  void MeasureTape(const Tape& tape, int letter, std::int32_t depth) {
    const std::uint32_t* op = memo_.PackedOps().data() + tape.PackedOffset;
    const std::uint32_t* const end = op + tape.PackedLength;
    const Step* steps = memo_.Steps().data();
    double maxX = Box.MaxX, minX = Box.MinX, maxY = Box.MaxY, minY = Box.MinY;
    // x and y in separate stacks: every load then reads exactly one earlier store.
    double* px = xs_.data();
    double* py = ys_.data();
    *px = X;
    *py = Y;
    bool finite = true;
    for (; op != end; ++op) {
      const std::uint32_t code = *op;
      const std::uint32_t pops = (code >> PackedPopShift) & 3, pushes = (code >> PackedPushShift) & 3;
      px -= pops;
      py -= pops;
      const double fromX = *px, fromY = *py;
      px[1] = fromX;
      px[2] = fromX;
      px[3] = fromX;
      py[1] = fromY;
      py[2] = fromY;
      py[3] = fromY;
      px += pushes;
      py += pushes;
      const Step& s = steps[code & PackedStepMask];
      const double nx = static_cast<double>(fromX + s.Dx);
      const double ny = static_cast<double>(fromY + s.Dy);
      *px = nx;
      *py = ny;
      if (code & PackedDraw) {
        maxX = std::max(maxX, std::max(fromX, nx));
        maxY = std::max(maxY, std::max(fromY, ny));
        minX = std::min(minX, std::min(fromX, nx));
        minY = std::min(minY, std::min(fromY, ny));
      } else {
        finite = finite && std::fabs(nx) <= DBL_MAX && std::fabs(ny) <= DBL_MAX;
      }
    }
    // An overflow shows as an infinite box edge, or at a move that does not draw.
    if (!finite || !(std::fabs(maxX) <= DBL_MAX && std::fabs(minX) <= DBL_MAX && std::fabs(maxY) <= DBL_MAX &&
                     std::fabs(minY) <= DBL_MAX)) {
      Replay(letter, depth);
      return;
    }
    X = *px;
    Y = *py;
    Box = {maxX, minX, maxY, minY};
    Id = tape.ExitId;
    Moves += tape.Moves;
    Segments += tape.Segments;
  }

  void DirectTape(const Tape& tape, int letter, std::int32_t depth) {
    const std::uint32_t* op = memo_.PackedOps().data() + tape.PackedOffset;
    const std::uint32_t* const end = op + tape.PackedLength;
    const Step* steps = memo_.Steps().data();
    const Fit& r = Raster;
    // Local copies: the pixel stores may alias anything reached through this.
    const PixelLookup columns = r.Columns.Lookup(), rows = r.Rows.Lookup();
    std::uint8_t* const pixels = r.Pixels;
    const int width = r.Width, height = r.Height;
    const std::uint8_t value = r.Value;
    double* px = xs_.data();
    double* py = ys_.data();
    *px = X;
    *py = Y;
    bool finite = true, haveStart = false;
    std::int32_t column = 0, row = 0;
    try {
      for (; op != end; ++op) {
        const std::uint32_t code = *op;
        const std::uint32_t pops = (code >> PackedPopShift) & 3, pushes = (code >> PackedPushShift) & 3;
        px -= pops;
        py -= pops;
        const Point from{*px, *py};
        px[1] = from.X;
        px[2] = from.X;
        px[3] = from.X;
        py[1] = from.Y;
        py[2] = from.Y;
        py[3] = from.Y;
        px += pushes;
        py += pushes;
        const Step& s = steps[code & PackedStepMask];
        const double nx = static_cast<double>(from.X + s.Dx);
        const double ny = static_cast<double>(from.Y + s.Dy);
        *px = nx;
        *py = ny;
        if (!(std::fabs(nx) <= DBL_MAX && std::fabs(ny) <= DBL_MAX)) {
          finite = false;
          break;
        }
        if (code & PackedDraw) {
          if (!haveStart || pops != 0) {
            column = columns(from.X);
            row = rows(-from.Y);
          }
          const std::int32_t c2 = columns.Near(nx, column);
          const std::int32_t r2 = rows.Near(-ny, row);
          // A step to a neighbouring pixel sets just the first one, a step
          // within one pixel none; without a branch on which, as both are common.
          const std::int32_t dc = c2 - column, dr = r2 - row;
          if (unsigned(dc + 1) <= 2u && unsigned(dr + 1) <= 2u && unsigned(column) < unsigned(width) &&
              unsigned(row) < unsigned(height)) {
            std::uint8_t& pixel = pixels[std::size_t(row) * std::size_t(width) + std::size_t(column)];
            pixel = (dc | dr) != 0 ? value : pixel;
          } else {
            Line(column, row, c2, r2);
          }
          column = c2;
          row = r2;
          haveStart = true;
        } else {
          haveStart = false;
        }
      }
    } catch (const rtl::Exception&) {
      finite = false;  // a pixel beyond the integer range: let Walker raise it in place
    }
    if (!finite) {
      if (!exact_) throw ChunkAbort();
      Replay(letter, depth);
      return;
    }
    X = *px;
    Y = *py;
    Id = tape.ExitId;
    Moves += tape.Moves;
    Segments += tape.Segments;
  }

  // A tape with noise: each move's sines from its heading, in order. Measuring,
  // the box; drawing, the pixels as DirectTape sets them.
  void NoisyTape(const Tape& tape, int letter, std::int32_t depth) {
    const std::uint32_t* op = memo_.PackedOps().data() + tape.PackedOffset;
    const std::uint32_t* const end = op + tape.PackedLength;
    const Step* steps = memo_.Steps().data();
    const double* stepTable = memo_.StepTable().data();
    const long double spread = Spread;
    rtl::RandomGenerator random = Random;
    double maxX = Box.MaxX, minX = Box.MinX, maxY = Box.MaxY, minY = Box.MinY;
    const Fit& r = Raster;
    const PixelLookup columns = r.Columns.Lookup(), rows = r.Rows.Lookup();
    std::uint8_t* const pixels = r.Pixels;
    const int width = r.Width, height = r.Height;
    const std::uint8_t value = r.Value;
    double* px = xs_.data();
    double* py = ys_.data();
    *px = X;
    *py = Y;
    bool finite = true, haveStart = false;
    std::int32_t column = 0, row = 0;
    try {
      for (; op != end; ++op) {
        const std::uint32_t code = *op;
        const std::uint32_t pops = (code >> PackedPopShift) & 3, pushes = (code >> PackedPushShift) & 3;
        px -= pops;
        py -= pops;
        const Point from{*px, *py};
        px[1] = from.X;
        px[2] = from.X;
        px[3] = from.X;
        py[1] = from.Y;
        py[2] = from.Y;
        py[3] = from.Y;
        px += pushes;
        py += pushes;
        const std::uint32_t index = code & PackedStepMask;
        if (index == 0) {  // only group marks: no move
          *px = from.X;
          *py = from.Y;
          haveStart = false;
          continue;
        }
        const Step& s = steps[index];
        const long double step = stepTable[s.Level];
        const long double heading = memo_.Headings().Value(s.Id);
        const double nx = static_cast<double>(from.X + step * TurtleSin(heading + (random.Next() - 0.5L) * spread));
        const double ny = static_cast<double>(from.Y + step * TurtleCos(heading + (random.Next() - 0.5L) * spread));
        *px = nx;
        *py = ny;
        if (!(std::fabs(nx) <= DBL_MAX && std::fabs(ny) <= DBL_MAX)) {
          finite = false;
          break;
        }
        if (!(code & PackedDraw)) {
          haveStart = false;
          continue;
        }
        if constexpr (M == Mode::Measure) {
          maxX = std::max(maxX, std::max(from.X, nx));
          maxY = std::max(maxY, std::max(from.Y, ny));
          minX = std::min(minX, std::min(from.X, nx));
          minY = std::min(minY, std::min(from.Y, ny));
        } else {
          if (!haveStart || pops != 0) {
            column = columns(from.X);
            row = rows(-from.Y);
          }
          const std::int32_t c2 = columns.Near(nx, column);
          const std::int32_t r2 = rows.Near(-ny, row);
          const std::int32_t dc = c2 - column, dr = r2 - row;
          if (unsigned(dc + 1) <= 2u && unsigned(dr + 1) <= 2u && unsigned(column) < unsigned(width) &&
              unsigned(row) < unsigned(height)) {
            std::uint8_t& pixel = pixels[std::size_t(row) * std::size_t(width) + std::size_t(column)];
            pixel = (dc | dr) != 0 ? value : pixel;
          } else {
            Line(column, row, c2, r2);
          }
          column = c2;
          row = r2;
          haveStart = true;
        }
      }
    } catch (const rtl::Exception&) {
      finite = false;  // a pixel beyond the integer range: let Walker raise it in place
    }
    if (!finite) {
      Replay(letter, depth);
      return;
    }
    X = *px;
    Y = *py;
    if constexpr (M == Mode::Measure) Box = {maxX, minX, maxY, minY};
    Random = random;
    Id = tape.ExitId;
    Moves += tape.Moves;
    Segments += tape.Segments;
  }

  // Through the target's own PlotSegment, one segment at a time, with the
  // exact state published when something is raised.
  void CallbackTape(const Tape& tape) {
    const std::uint32_t* op = memo_.Ops().data() + tape.Offset;
    const std::uint32_t* const end = op + tape.Length;
    const Step* steps = memo_.Steps().data();
    double* pushed = pushed_.data();
    for (; op != end; ++op) {
      const std::uint32_t code = *op;
      switch (code & 3) {
        case OpDraw:
        case OpMove: {
          const Step& s = steps[code >> 2];
          const double nx = static_cast<double>(X + s.Dx);
          if (std::isinf(nx)) Fail(s, 2 * Moves + 1);
          const double ny = static_cast<double>(Y + s.Dy);
          if (std::isinf(ny)) Fail(s, 2 * Moves + 2);
          ++Moves;
          if ((code & 3) == OpDraw) {
            ++Segments;
            try {
              PlotSegment(engine_, target_, X, Y, nx, ny);
            } catch (...) {
              Id = s.Id;
              Publish(s.Level, 2 * Moves);
              throw;
            }
          }
          X = nx;
          Y = ny;
          break;
        }
        case OpPush:
          pushed[0] = X;
          pushed[1] = Y;
          pushed += 2;
          break;
        case OpPop:
          pushed -= 2;
          X = pushed[0];
          Y = pushed[1];
          break;
      }
    }
    Id = tape.ExitId;
  }

  [[noreturn]] void Fail(const Step& s, std::uint64_t draws) {
    Id = s.Id;
    Publish(s.Level, draws);
    throw rtl::EOverflow();
  }

  // Runs the expansion of a tape again through Walker from the state before
  // it, so that an error is raised exactly where the interpreter raises it.
  void Replay(int letter, std::int32_t depth) {
    if (!exact_) throw ChunkAbort();
    const std::int32_t level = Level(depth);
    if constexpr (M == Mode::Measure) engine_.Box = Box;
    Publish(level + 1, 2 * Moves);
    const std::uint32_t base = memo_.Program().Begin(letter);
    FrameStack frames{{base, 0, memo_.Program().End(letter) - base, depth - 1, 0, false, 0, 0, 0, 0, 0}};
    Walker walker(engine_, target_, M == Mode::Measure);
    const PassCounts counts = walker.Run(memo_.Program(), frames);
    // Walker did not raise after all: take its result and go on.
    Moves += counts.Moves;
    Segments += counts.Segments;
    X = engine_.Turtle.X;
    Y = engine_.Turtle.Y;
    if constexpr (M == Mode::Measure) Box = engine_.Box;
    Random = engine_.Random;
    Id = memo_.Headings().Intern(engine_.Turtle.Heading, true);
  }

  Engine& engine_;
  DrawTarget& target_;
  FastMemo& memo_;
  bool exact_, build_, locked_;
  const std::vector<Token>& tokens_;
  StopCheck stop_;
  // Saved positions of the groups open inside a tape when ops run one by one;
  // a tape opens fewer groups than it has ops.
  std::vector<double> pushed_ = std::vector<double>(M == Mode::Callback ? 2 * (MaxTapeOps + 1) : 0);
  // The position stacks of packed ops, with room for the three copies above the top.
  std::vector<double> xs_ = std::vector<double>(MaxTapeOps + 8), ys_ = std::vector<double>(MaxTapeOps + 8);
  std::uint64_t nextCheckpoint_ = 0;
  std::uint64_t spacing_ = memo_.Measured.CheckpointSpacing;
};

// Walker finishes a pass that the fast walk had to hand over.
template <Mode M>
PassCounts FinishWithWalker(Engine& engine, DrawTarget& target, FastMemo& memo, FastWalk<M>& walk, bool measureOnly) {
  FrameStack frames = walk.WalkerFrames();
  const std::int32_t level = frames.empty() ? 0 : walk.Level(frames.back().Depth);
  if constexpr (M == Mode::Measure) engine.Box = walk.Box;
  walk.Publish(level, 2 * walk.Moves);
  Walker walker(engine, target, measureOnly);
  const PassCounts rest = walker.Run(memo.Program(), frames);
  return {walk.Moves + rest.Moves, walk.Segments + rest.Segments};
}

FrameStack StartFrames(const FastMemo& memo, std::int32_t depth) {
  const std::uint32_t base = memo.Program().Begin(TokenProgram::AxiomText);
  return {{base, 0, memo.Program().End(TokenProgram::AxiomText) - base, depth, 0, false, 0, 0, 0, 0, 0}};
}

template <Mode M>
void StartWalk(FastWalk<M>& walk, const Engine& engine, const FastMemo& memo, std::int32_t depth, std::int32_t id) {
  walk.Frames = StartFrames(memo, depth);
  walk.X = engine.Turtle.X;
  walk.Y = engine.Turtle.Y;
  walk.Id = id;
  walk.Box = engine.Box;
  walk.StartRandom = engine.Random;
}

// Sets the pixels that any thread's mask has set, a row at a time so that a
// stop is noticed on a large canvas too.
void MergeMasks(const Engine& engine, const std::vector<std::vector<std::uint8_t>>& masks, const Fit& fit) {
  const std::size_t width = std::size_t(fit.Width);
  for (std::size_t row = 0; row < std::size_t(fit.Height); ++row) {
    ThrowIfStopped(engine.Stop);
    for (std::size_t i = row * width; i < (row + 1) * width; ++i) {
      std::uint8_t any = 0;
      for (const auto& mask : masks) any |= mask[i];
      if (any) fit.Pixels[i] = fit.Value;
    }
  }
}

// The engine's thread count, or one per processor this process may run on:
// its affinity mask (as taskset sets it), not every processor of the machine.
std::size_t ThreadCount(const Engine& engine) {
  unsigned cores = engine.Threads;
  if (cores == 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    cores = sched_getaffinity(0, sizeof set, &set) == 0 ? unsigned(CPU_COUNT(&set))
                                                         : std::thread::hardware_concurrency();
  }
  return std::min<std::size_t>(std::max(1u, cores), 64);
}

// Starts work(t) on helper threads t = 1 .. count - 1, as many as the system
// gives: a thread that cannot start (no memory for its stack) leaves its share
// to the others and the caller's own, instead of ending the program.
template <typename Work>
std::vector<std::thread> StartHelpers(std::size_t count, Work& work) {
  std::vector<std::thread> pool;
  try {
    pool.reserve(count);
    for (std::size_t t = 1; t < count; ++t) pool.emplace_back(work, t);
  } catch (const std::exception&) {
    // std::system_error or std::bad_alloc: go on with the threads there are
  }
  return pool;
}

// Threads worth starting for a pass of so many moves: one below
// MinParallelMoves, where starting them costs more than the pass saves; and
// when each thread sets pixels in a mask of its own, no more than the moves
// pay for in merging masks (about one move per pixel a mask).
std::size_t ThreadsFor(const Engine& engine, std::uint64_t moves, std::size_t maskPixels) {
  if (moves < MinParallelMoves) return 1;
  const std::size_t threads = ThreadCount(engine);
  if (maskPixels == 0) return threads;
  return std::size_t(std::min<std::uint64_t>(threads, std::max<std::uint64_t>(2, moves / maskPixels)));
}

// The measuring pass on several threads: large groups become tasks of their
// own. Every task records its checkpoints for the drawing pass. False when
// some task could not go on exactly (the caller then measures in order).
bool MeasureInParallel(Engine& engine, DrawTarget& target, FastMemo& memo, std::int32_t depth, std::int32_t id,
                       std::size_t threads, PassCounts& counts) {
  TaskQueue<TaskStart> queue;
  std::mutex recordsLock;
  std::vector<TaskRecord> records;
  std::vector<FitBox> boxes;
  std::atomic<bool> failed{false};
  auto runTask = [&](const TaskStart& start, bool main) {
    FastWalk<Mode::Measure> walk(engine, target, memo, false);
    if (main) StartWalk(walk, engine, memo, depth, id);
    else {
      walk.Frames = {start.Group};
      walk.X = start.X;
      walk.Y = start.Y;
      walk.Id = start.Id;
      walk.Box = engine.Box;
    }
    walk.TakeCheckpoints = true;
    walk.Groups = Spawn::Enqueue;
    walk.Queue = &queue;
    if (walk.Run() != Outcome::Finished) throw ChunkAbort();
    TaskRecord record{std::move(walk.Checkpoints), walk.Moves, walk.Segments, main, walk.X, walk.Y, walk.Id};
    std::lock_guard<std::mutex> lock(recordsLock);
    records.push_back(std::move(record));
    boxes.push_back(walk.Box);
  };
  auto work = [&]() {
    TaskStart task{};
    while (queue.Pop(task)) {
      try {
        if (!failed) runTask(task, false);
      } catch (...) {
        failed = true;
      }
      queue.Done();
    }
  };
  queue.Starting();  // the main walk counts as running until it ends
  auto helper = [&](std::size_t) { work(); };
  std::vector<std::thread> pool = StartHelpers(threads, helper);
  try {
    runTask(TaskStart{}, true);
  } catch (...) {
    failed = true;
  }
  queue.Done();
  work();
  for (std::thread& t : pool) t.join();
  ThrowIfStopped(engine.Stop);  // a stopped worker gives up like a failed one
  if (failed) return false;
  FitBox box = engine.Box;
  counts = {};
  const TaskRecord* main = nullptr;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const FitBox& b = boxes[i];
    box.MaxX = std::max(box.MaxX, b.MaxX);
    box.MaxY = std::max(box.MaxY, b.MaxY);
    box.MinX = std::min(box.MinX, b.MinX);
    box.MinY = std::min(box.MinY, b.MinY);
    counts.Moves += records[i].Moves;
    counts.Segments += records[i].Segments;
    if (records[i].Main) main = &records[i];
  }
  engine.Box = box;
  engine.Turtle = {main->EndX, main->EndY, memo.Headings().Value(main->EndId), memo.StepTable()[0]};
  engine.Random.Skip(2 * counts.Moves);
  counts.Parallel = true;
  memo.Measured.Tasks = std::move(records);
  memo.Measured.Spawned = true;
  memo.Measured.CheckpointsValid = true;
  return true;
}

// The drawing pass of mode 0 on several threads, from the measuring pass's
// checkpoints; each thread sets pixels in its own mask. False when it could not
// finish exactly (the caller then draws in order).
bool DrawInParallel(Engine& engine, DrawTarget& target, FastMemo& memo, const Fit& fit, PassCounts& counts) {
  struct Chunk {
    const TaskRecord* Task;
    std::size_t Index;
  };
  std::vector<Chunk> chunks;
  std::uint64_t moves = 0;
  for (const TaskRecord& task : memo.Measured.Tasks) {
    for (std::size_t k = 0; k < task.Checkpoints.size(); ++k) chunks.push_back({&task, k});
    moves += task.Moves;
  }
  const std::size_t pixels = std::size_t(fit.Width) * std::size_t(fit.Height);
  const std::size_t threads = ThreadsFor(engine, moves, pixels);
  if (threads < 2 || chunks.size() < 2) return false;
  std::vector<std::vector<std::uint8_t>> masks(threads, std::vector<std::uint8_t>(pixels, 0));
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  const Spawn groups = memo.Measured.Spawned ? Spawn::Skip : Spawn::Walk;
  struct End {
    double X, Y;
    std::int32_t Id;
  };
  End last{};
  auto work = [&](std::size_t thread) {
    try {
      for (std::size_t c = next++; c < chunks.size() && !failed; c = next++) {
        const TaskRecord& task = *chunks[c].Task;
        const std::size_t k = chunks[c].Index;
        const bool final = k + 1 == task.Checkpoints.size();
        FastWalk<Mode::Direct> walk(engine, target, memo, false, false);
        const Checkpoint& from = task.Checkpoints[k];
        walk.Frames = from.Frames;
        walk.X = from.X;
        walk.Y = from.Y;
        walk.Id = from.Id;
        walk.Moves = from.Moves;
        walk.Segments = from.Segments;
        walk.StopAt = final ? UINT64_MAX : task.Checkpoints[k + 1].Moves;
        walk.Groups = groups;
        walk.Raster = fit;
        walk.Raster.Pixels = masks[thread].data();
        walk.Raster.Value = 1;
        const Outcome outcome = walk.Run();
        const std::uint64_t segments = final ? task.Segments : task.Checkpoints[k + 1].Segments;
        if (outcome != (final ? Outcome::Finished : Outcome::Stopped) || walk.Segments != segments) failed = true;
        if (final && task.Main) last = {walk.X, walk.Y, walk.Id};
      }
    } catch (...) {
      failed = true;
    }
  };
  std::vector<std::thread> pool = StartHelpers(threads, work);
  work(0);
  for (std::thread& t : pool) t.join();
  ThrowIfStopped(engine.Stop);  // a stopped worker gives up like a failed one
  if (failed) return false;
  counts = {};
  for (const TaskRecord& task : memo.Measured.Tasks) {
    counts.Moves += task.Moves;
    counts.Segments += task.Segments;
  }
  if (counts.Segments > 0) target.SetPenColor(engine.Settings.LineColor);
  MergeMasks(engine, masks, fit);
  engine.Turtle = {last.X, last.Y, memo.Headings().Value(last.Id), memo.StepTable()[0]};
  engine.Random.Skip(2 * counts.Moves);
  counts.Parallel = true;
  return true;
}

// A pass with noise on several threads: Walker hands large groups to other
// threads, each with its own copy of the state, random numbers skipped ahead
// by the group's exact move count, its own box and, drawing, its own mask.
// False when something was raised (the caller then runs the pass in order).
class NoiseSplitter final : public GroupSplitter {
 public:
  struct Task {
    Frame Group;
    TurtleState Turtle;
    rtl::RandomGenerator Random;
  };
  NoiseSplitter(const FastMemo& memo, TaskQueue<Task>& queue, std::uint64_t threshold)
      : memo_(memo), queue_(queue), threshold_(threshold) {}
  std::uint64_t TaskMoves(std::uint32_t from, std::uint32_t to, std::int32_t depth, std::size_t frames) override {
    if (frames >= MaxSpawnFrames || to - from > MaxBoundTokens) return 0;
    const std::uint64_t moves = memo_.TextMoves(from, to, depth);
    return moves >= threshold_ && moves < FastMemo::Saturated ? moves : 0;
  }
  void Push(const Frame& group, const Engine& state) override { queue_.Push({group, state.Turtle, state.Random}); }

 private:
  const FastMemo& memo_;
  TaskQueue<Task>& queue_;
  std::uint64_t threshold_;
};

bool WalkInParallel(Engine& engine, DrawTarget& target, const FastMemo& memo, std::int32_t depth, bool measureOnly,
                    SkipTable skip, const Fit* fit, PassCounts& counts) {
  const std::uint32_t base = memo.Program().Begin(TokenProgram::AxiomText);
  const std::uint64_t total = memo.TextMoves(base, memo.Program().End(TokenProgram::AxiomText), depth);
  const std::size_t pixels = fit ? std::size_t(fit->Width) * std::size_t(fit->Height) : 0;
  const std::size_t threads = ThreadsFor(engine, total, pixels);
  if (threads < 2 || total >= FastMemo::Saturated) return false;
  TaskQueue<NoiseSplitter::Task> queue;
  NoiseSplitter splitter(memo, queue, std::max<std::uint64_t>(1 << 13, total / 512));
  std::vector<std::vector<std::uint8_t>> masks(threads, std::vector<std::uint8_t>(pixels, 0));
  std::mutex resultLock;
  FitBox box = engine.Box;
  PassCounts sum;
  std::atomic<bool> failed{false};
  auto walk = [&](Engine& state, FrameStack& frames, std::size_t thread) {
    Fit raster{};
    if (fit) {
      raster = *fit;
      raster.Pixels = masks[thread].data();
      raster.Value = 1;
    }
    const PassCounts c =
        Walker(state, target, measureOnly, skip, fit ? &raster : nullptr, &splitter, false).Run(memo.Program(), frames);
    std::lock_guard<std::mutex> lock(resultLock);
    sum.Moves += c.Moves;
    sum.Segments += c.Segments;
    box.MaxX = std::max(box.MaxX, state.Box.MaxX);
    box.MaxY = std::max(box.MaxY, state.Box.MaxY);
    box.MinX = std::min(box.MinX, state.Box.MinX);
    box.MinY = std::min(box.MinY, state.Box.MinY);
  };
  auto copyOf = [&](const TurtleState& turtle, const rtl::RandomGenerator& random) {
    Engine state;
    state.Settings = engine.Settings;
    state.Box = engine.Box;
    state.Stop = engine.Stop;
    state.Turtle = turtle;
    state.Random = random;
    return state;
  };
  auto work = [&](std::size_t thread) {
    NoiseSplitter::Task task{};
    while (queue.Pop(task)) {
      try {
        if (!failed) {
          Engine state = copyOf(task.Turtle, task.Random);
          FrameStack frames{task.Group};
          walk(state, frames, thread);
        }
      } catch (...) {
        failed = true;
      }
      queue.Done();
    }
  };
  queue.Starting();
  std::vector<std::thread> pool = StartHelpers(threads, work);
  Engine main = copyOf(engine.Turtle, engine.Random);
  try {
    FrameStack frames{{base, 0, memo.Program().End(TokenProgram::AxiomText) - base, depth, 0, false, 0, 0, 0, 0, 0}};
    walk(main, frames, 0);
  } catch (...) {
    failed = true;
  }
  queue.Done();
  work(0);
  for (std::thread& t : pool) t.join();
  ThrowIfStopped(engine.Stop);  // a stopped worker gives up like a failed one
  if (failed) return false;
  if (measureOnly) engine.Box = box;
  if (fit) {
    if (sum.Segments > 0) target.SetPenColor(engine.Settings.LineColor);
    MergeMasks(engine, masks, *fit);
  }
  engine.Turtle = main.Turtle;
  engine.Random = main.Random;
  counts = sum;
  counts.Parallel = true;
  return true;
}

// A pass with noise in order over the tapes: the moves' headings and steps
// come from them, the sines and random numbers are taken move by move.
template <Mode M>
PassCounts NoisyWalk(Engine& engine, DrawTarget& target, FastMemo& memo, std::int32_t depth, std::int32_t id,
                     const Fit& fit) {
  FastWalk<M> walk(engine, target, memo, true);
  StartWalk(walk, engine, memo, depth, id);
  walk.Noisy = true;
  walk.Spread = 2.0L * engine.Settings.Noise;
  walk.Random = engine.Random;
  walk.Raster = fit;
  Outcome outcome;
  try {
    outcome = walk.Run();
  } catch (...) {
    if (M == Mode::Direct && walk.Segments > 0) target.SetPenColor(engine.Settings.LineColor);
    throw;
  }
  if (M == Mode::Direct && walk.Segments > 0) target.SetPenColor(engine.Settings.LineColor);
  if (outcome == Outcome::NeedsWalker) return FinishWithWalker(engine, target, memo, walk, M == Mode::Measure);
  if constexpr (M == Mode::Measure) engine.Box = walk.Box;
  walk.Publish(0, 2 * walk.Moves);
  return {walk.Moves, walk.Segments};
}

PassCounts NoisyPass(Engine& engine, DrawTarget& target, FastMemo& memo, std::int32_t depth, std::int32_t id,
                     bool measureOnly, const Fit& fit) {
  memo.Measured.CheckpointsValid = false;  // the drawing pass takes other random numbers
  memo.Measured.Tasks.clear();
  return measureOnly ? NoisyWalk<Mode::Measure>(engine, target, memo, depth, id, fit)
                     : NoisyWalk<Mode::Direct>(engine, target, memo, depth, id, fit);
}

}  // namespace

bool FastTurtle::Applies(const Engine& engine) {
  // A start at x = -0 is the one place where the sign of a zero noise term
  // could show; it never arises from a Draw.
  return engine.Settings.Noise == 0 && !(engine.Turtle.X == 0 && std::signbit(engine.Turtle.X));
}

namespace {

// One pass once the memo matches the pass.
PassCounts RunOnMemo(Engine& engine, DrawTarget& target, FastMemo& memo, std::int32_t depth, bool measureOnly) {
  // The drawing pass writes pixels itself where the target allows it and the
  // geometry cannot raise; otherwise each segment goes through PlotSegment.
  rtl::Bitmap8* bitmap = measureOnly ? nullptr : target.DirectBitmap();
  const FitBox& box = engine.Box;
  const double width = static_cast<double>(static_cast<long double>(box.MaxX) - box.MinX);
  const double height = static_cast<double>(static_cast<long double>(box.MaxY) - box.MinY);
  const double size = width > height ? width : height;
  const bool direct = bitmap != nullptr && engine.Settings.DrawMode != 1 && !target.WantsFittedPoints() &&
                      std::isfinite(width) && std::isfinite(height) && size != 0;
  Fit fit{};
  if (direct) {
    const FitFrame frame = target.Fit();
    fit = {frame.Square / size, box.MinX, box.MinY, frame.Margin, frame.Margin + frame.Square,
           bitmap->Width(), bitmap->Height(), bitmap->Height() > 0 ? bitmap->Row(0) : nullptr,
           rtl::Bitmap8::NearestIndex(engine.Settings.LineColor), {}, {}};
    if (fit.Pixels == nullptr) fit.Width = fit.Height = 0;
    // Pixel tables over the measured box, where the points of the pass lie
    // (all of them without noise); points outside take the formula.
    fit.Columns = PixelAxis(fit.Scale, box.MinX, fit.Margin, box.MinX, box.MaxX);
    fit.Rows = PixelAxis(fit.Scale, -box.MinY, fit.Bottom, -box.MaxY, -box.MinY);
  }

  // Walker for passes with noise: every move takes its sines, but expansions
  // that do nothing are passed over.
  const std::int32_t id = FastTurtle::Applies(engine) ? memo.Headings().Intern(engine.Turtle.Heading, true) : NoId;
  if (!memo.StepsFinite() || id < 0) {
    SkipTable skip;
    if (memo.StepsFinite() && depth > 0) skip.Memo = &memo;
    PassCounts counts;
    if (memo.StepsFinite() && (measureOnly || direct) &&
        WalkInParallel(engine, target, memo, depth, measureOnly, skip, direct ? &fit : nullptr, counts))
      return counts;
    const std::int32_t start = memo.StepsFinite() && (measureOnly || direct) && std::isfinite(engine.Settings.Noise)
                                   ? memo.Headings().Intern(engine.Turtle.Heading, true)
                                   : NoId;
    if (start >= 0) return NoisyPass(engine, target, memo, depth, start, measureOnly, fit);
    const std::uint32_t base = memo.Program().Begin(TokenProgram::AxiomText);
    FrameStack frames{{base, 0, memo.Program().End(TokenProgram::AxiomText) - base, depth, 0, false, 0, 0, 0, 0, 0}};
    return Walker(engine, target, measureOnly, skip, direct ? &fit : nullptr).Run(memo.Program(), frames);
  }

  if (measureOnly) {
    memo.Measured.CheckpointsValid = false;
    memo.Measured.Tasks.clear();
    const std::uint32_t base = memo.Program().Begin(TokenProgram::AxiomText);
    const double size = memo.TextBound(base, memo.Program().End(TokenProgram::AxiomText), depth, 1e300);
    memo.Measured.SpawnMoves = std::max(size / SpawnShare, MinSpawnMoves);
    memo.Measured.CheckpointSpacing = std::uint64_t(
        std::clamp(size / CheckpointShare, double(MinCheckpointSpacing), double(MaxCheckpointSpacing)));
    PassCounts counts;
    const std::size_t threads =
        ThreadsFor(engine, memo.TextMoves(base, memo.Program().End(TokenProgram::AxiomText), depth), 0);
    if (threads > 1 && MeasureInParallel(engine, target, memo, depth, id, threads, counts)) return counts;
    memo.Measured.Tasks.clear();
    FastWalk<Mode::Measure> walk(engine, target, memo, true);
    StartWalk(walk, engine, memo, depth, id);
    walk.TakeCheckpoints = true;
    const Outcome outcome = walk.Run();
    if (outcome == Outcome::NeedsWalker) return FinishWithWalker(engine, target, memo, walk, true);
    engine.Box = walk.Box;
    walk.Publish(0, 2 * walk.Moves);
    memo.Measured.Tasks.push_back({std::move(walk.Checkpoints), walk.Moves, walk.Segments, true, walk.X, walk.Y, walk.Id});
    memo.Measured.Spawned = false;
    memo.Measured.CheckpointsValid = true;
    return {walk.Moves, walk.Segments};
  }

  if (!direct) {
    FastWalk<Mode::Callback> walk(engine, target, memo, true);
    StartWalk(walk, engine, memo, depth, id);
    const Outcome outcome = walk.Run();
    if (outcome == Outcome::NeedsWalker) return FinishWithWalker(engine, target, memo, walk, false);
    walk.Publish(0, 2 * walk.Moves);
    return {walk.Moves, walk.Segments};
  }
  PassCounts counts;
  if (memo.Measured.CheckpointsValid && fit.Pixels != nullptr && DrawInParallel(engine, target, memo, fit, counts))
    return counts;
  FastWalk<Mode::Direct> walk(engine, target, memo, true);
  StartWalk(walk, engine, memo, depth, id);
  walk.Raster = fit;
  Outcome outcome;
  try {
    outcome = walk.Run();
  } catch (...) {
    if (walk.Segments > 0) target.SetPenColor(engine.Settings.LineColor);
    throw;
  }
  if (walk.Segments > 0) target.SetPenColor(engine.Settings.LineColor);
  if (outcome == Outcome::NeedsWalker) return FinishWithWalker(engine, target, memo, walk, false);
  walk.Publish(0, 2 * walk.Moves);
  return {walk.Moves, walk.Segments};
}

}  // namespace

PassCounts FastTurtle::Run(Engine& engine, DrawTarget& target, std::int32_t depth, std::string_view text,
                           bool measureOnly) {
  ThrowIfStopped(engine.Stop);
  if (depth > MaxMemoDepth) {
    // Far beyond the depth selector: tables per level would cost more than they save.
    const TokenProgram program(engine.Rules, text);
    const std::uint32_t base = program.Begin(TokenProgram::AxiomText);
    FrameStack frames{{base, 0, program.End(TokenProgram::AxiomText) - base, depth, 0, false, 0, 0, 0, 0, 0}};
    return Walker(engine, target, measureOnly).Run(program, frames);
  }
  if (!engine.Memo || !engine.Memo->Matches(engine, text, depth)) {
    engine.Memo = std::make_shared<FastMemo>(engine, text, depth);
  }
  FastMemo& memo = *engine.Memo;
  memo.Stop = engine.Stop;
  memo.TurnsLeftOut = false;
  PassCounts counts = RunOnMemo(engine, target, memo, depth, measureOnly);
  counts.TurnsLeftOut = memo.TurnsLeftOut;
  return counts;
}

}  // namespace engine
