// What the fast walk knows of one pass: the compiled texts, interned
// headings, step lengths per level, recorded move tapes and checkpoints.
// Walking is FastTurtle's job; this only records and looks up.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Engine.h"
#include "engine/HeadingTable.h"
#include "engine/StopCheck.h"
#include "engine/TokenProgram.h"
#include "engine/Walker.h"

namespace engine {

// Limits that keep the memo well under the memory budget.
constexpr std::size_t MaxSteps = 1 << 18;
constexpr std::size_t MaxTapeOps = 1 << 11;
constexpr std::size_t MaxArenaOps = std::size_t(1) << 22;
constexpr std::size_t MaxBodyNesting = 64;
constexpr std::size_t MaxCheckpoints = 2048;
constexpr std::size_t MaxCheckpointFrames = 512;
// Checkpoints come every so many moves, and groups of so many moves become
// tasks: both grow in proportion to the pass, so that neither the tasks nor
// their checkpoints grow in number with the work done (the memory stays flat).
constexpr std::uint64_t MinCheckpointSpacing = 1 << 12, MaxCheckpointSpacing = std::uint64_t(1) << 62;
constexpr double MinSpawnMoves = double(1 << 12);
constexpr double SpawnShare = 64, CheckpointShare = 1024;  // of the pass's size
constexpr std::size_t MaxTapes = 1 << 18;
constexpr std::int32_t MaxMemoDepth = 4096;
// Large groups become tasks of their own in a parallel pass: a group restores
// the turtle, so its walk depends on nothing after it, and the box is a
// minimum and maximum that any order gives alike.
constexpr std::uint64_t MinParallelMoves = 1 << 16;
// Deeply nested groups are never split off, and a bound looks at so many tokens at most.
constexpr std::size_t MaxSpawnFrames = 64;
constexpr std::uint32_t MaxBoundTokens = 1 << 16;

// The displacement of one move at a level and heading, as the interpreter
// computes it in extended precision.
struct Step {
  long double Dx, Dy;
  std::int32_t Level, Id;
};

// A tape is the flat list of moves and group marks of one expansion of a
// letter at one depth from one heading, with where the heading ends.
enum : std::uint32_t { OpDraw = 0, OpMove = 1, OpPush = 2, OpPop = 3 };
struct Tape {
  std::uint32_t Offset, Length;          // raw ops, as recorded
  std::uint32_t PackedOffset, PackedLength;  // packed ops, as run
  std::int32_t ExitId;
  std::uint32_t Nesting;
  std::uint64_t Moves, Segments;
};

// A packed op is one move with the group ends and starts that come before it,
// so the loops that run tapes need no branch on the kind of op: the position
// lives on a small stack, a group start copies the top, a group end drops it.
constexpr std::uint32_t PackedStepMask = (1u << 18) - 1;  // Steps[0] is the zero step
constexpr std::uint32_t PackedDraw = 1u << 18;
constexpr int PackedPopShift = 19, PackedPushShift = 21;

// Packs the raw ops of a tape for the loops that run it.
void Pack(const std::vector<std::uint32_t>& raw, std::vector<std::uint32_t>& packed);

constexpr std::int32_t Unbuilt = -1, Failed = -2;

// What the expansion of a letter at a depth does: nothing at all, some
// turns but no move, or moves.
enum : std::uint8_t { EffectNone = 0, EffectMoves = 1, EffectTurnsOnly = 2 };

struct Checkpoint {
  FrameStack Frames;
  double X, Y;
  std::int32_t Id;
  std::uint64_t Moves, Segments;
};

// One walk of a parallel measuring pass: the top call, or a group on its own.
struct TaskRecord {
  std::vector<Checkpoint> Checkpoints;
  std::uint64_t Moves = 0, Segments = 0;
  bool Main = false;
  double EndX = 0, EndY = 0;
  std::int32_t EndId = 0;
};

struct FastMemo {
  // what the memo was made for
  std::string Text;
  std::array<std::string, 26> Bodies;
  std::int32_t Depth = 0;
  std::array<std::uint64_t, 6> Numbers{};  // start X, Y, heading, step; turn angle; step scale

  TokenProgram Program;
  double turnAngle_;
  HeadingTable Headings;
  std::vector<double> StepTable;  // step length per level; level 0 is the pass's start
  bool StepsFinite = true;
  std::vector<Step> Steps;
  std::vector<std::vector<std::int32_t>> StepIndex;  // [level][id]
  std::vector<std::uint8_t> Effect, Tapeable;        // [letter * (Depth + 1) + depth]
  std::vector<std::vector<std::int32_t>> TapeById;   // same index, then by id
  std::vector<Tape> Tapes;
  std::vector<std::uint32_t> Ops, PackedOps;
  std::uint32_t MaxNesting = 0;

  std::vector<TaskRecord> Tasks;  // checkpoints of the last complete measuring pass
  bool CheckpointsValid = false;
  bool Spawned = false;           // whether that pass split off large groups
  double SpawnMoves = MinSpawnMoves;
  std::uint64_t CheckpointSpacing = MaxCheckpointSpacing;
  std::vector<double> Bound;      // moves and group marks per letter and depth, at most
  std::vector<std::uint64_t> ExactMoves;  // moves per letter and depth, saturated
  std::vector<double> Turns;      // turn tokens per letter and depth, at most
  double TurnSize = 0;            // the largest change of heading one turn token makes
  // Set when a walk passed over turns that no move follows: the pass's final
  // heading is then not the interpreter's (nothing drawn depends on it).
  mutable std::atomic<bool> TurnsLeftOut{false};
  std::mutex Lock;                // around building, in a parallel measuring pass
  const std::atomic<bool>* Stop = nullptr;  // the running pass's stop flag, looked at per recorded tape

  FastMemo(const Engine& engine, std::string_view text, std::int32_t depth)
      : Text(text), Depth(depth), Program(engine.Rules, text), turnAngle_(engine.Settings.TurnAngle) {
    for (int l = 0; l < 26; ++l) Bodies[std::size_t(l)] = std::string(engine.Rules.Lookup(char('a' + l)));
    Numbers = Key(engine);
    const std::int32_t levels = std::max(depth, 0);
    StepTable.push_back(engine.Turtle.StepLength);
    for (std::int32_t i = 0; i < levels; ++i) {
      const double next = static_cast<double>(static_cast<long double>(StepTable.back()) * engine.Settings.StepScale);
      if (std::isinf(next)) StepsFinite = false;
      StepTable.push_back(next);
    }
    StepIndex.resize(StepTable.size());
    // Reserved up front: walks on other threads read these while one builds.
    Steps.reserve(MaxSteps);
    Tapes.reserve(MaxTapes);
    Ops.reserve(MaxArenaOps);
    PackedOps.reserve(2 * MaxArenaOps);
    Steps.push_back({0, 0, 0, 0});  // the zero step of packed ops that only open or close groups
    Turns.assign(26 * std::size_t(levels + 1), 0);
    bool counts = false;
    for (const Token& t : Program.Tokens()) counts = counts || t.Kind == TokenKind::Digits;
    // A count is at most 2^31 in size.
    TurnSize = std::fabs(static_cast<double>((counts ? 0x1p31L : 1.0L) * turnAngle_));
    Analyse();
  }

  static std::array<std::uint64_t, 6> Key(const Engine& e) {
    return {Bits(e.Turtle.X),  Bits(e.Turtle.Y),         Bits(e.Turtle.Heading),
            Bits(e.Turtle.StepLength), Bits(e.Settings.TurnAngle), Bits(e.Settings.StepScale)};
  }

  bool Matches(const Engine& e, std::string_view text, std::int32_t depth) const {
    if (depth != Depth || text != Text || Key(e) != Numbers) return false;
    for (int l = 0; l < 26; ++l)
      if (e.Rules.Lookup(char('a' + l)) != Bodies[std::size_t(l)]) return false;
    return true;
  }

  std::size_t Slot(int letter, std::int32_t depth) const {
    return std::size_t(letter) * std::size_t(std::max(Depth, 0) + 1) + std::size_t(depth);
  }

  // Per letter and depth: does its expansion move or turn at all, and is it
  // small enough to record as a tape.
  void Analyse() {
    const std::int32_t levels = std::max(Depth, 0);
    Effect.assign(26 * std::size_t(levels + 1), 0);
    Tapeable.assign(Effect.size(), 0);
    TapeById.resize(Effect.size());
    std::vector<double> bound(Effect.size(), 0);
    const auto& tokens = Program.Tokens();
    for (std::int32_t d = 1; d <= levels; ++d) {
      for (int l = 0; l < 26; ++l) {
        bool effect = false, small = true;
        double ops = 0;
        std::size_t nesting = 0, open = 0;
        for (std::uint32_t i = Program.Begin(l); i < Program.End(l); ++i) {
          const Token& t = tokens[i];
          switch (t.Kind) {
            case TokenKind::Letter:
              if (d - 1 == 0) {
                if (t.Letter == 'f' - 'a' || t.Letter == 'g' - 'a') {
                  effect = true;
                  ops += 1;
                }
              } else if (Effect[Slot(t.Letter, d - 1)]) {
                effect = true;
                small = small && Tapeable[Slot(t.Letter, d - 1)];
                ops += bound[Slot(t.Letter, d - 1)];
              }
              break;
            case TokenKind::Bar:
              effect = true;
              ops += 1;
              break;
            case TokenKind::Plus:
            case TokenKind::Minus:
              effect = true;
              break;
            case TokenKind::Open:
              ops += 2;
              nesting = std::max(nesting, ++open);
              break;
            case TokenKind::Close:
              if (open > 0) --open;
              break;
            case TokenKind::Digits:
              break;
          }
        }
        Effect[Slot(l, d)] = effect;
        Tapeable[Slot(l, d)] = effect && small && ops <= double(MaxTapeOps) && nesting <= MaxBodyNesting;
        bound[Slot(l, d)] = ops;
      }
    }
    Bound = std::move(bound);
    // Exact move counts: every token up to the first "]" that closes no group
    // runs once, groups included, whatever the turtle does.
    ExactMoves.assign(Effect.size(), 0);
    for (std::int32_t d = 1; d <= levels; ++d)
      for (int l = 0; l < 26; ++l) {
        std::size_t open = 0;
        std::uint32_t end = Program.End(l);
        for (std::uint32_t i = Program.Begin(l); i < end; ++i) {
          if (tokens[i].Kind == TokenKind::Open) ++open;
          if (tokens[i].Kind == TokenKind::Close && open-- == 0) end = i;
        }
        ExactMoves[Slot(l, d)] = TextMoves(Program.Begin(l), end, d - 1);
        CountTurns(l, d, end);
      }
  }

  // Turns[l, d] over the tokens the expansion runs (up to end), and the
  // expansions that turn without moving marked EffectTurnsOnly.
  void CountTurns(int letter, std::int32_t depth, std::uint32_t end);

  // Whether the expansion of letter at depth, met at the top of frames from
  // the given heading, leads to no move: nothing moves after it before its
  // group or the figure ends, and no turn up to there can overflow. Passing
  // over it then changes nothing drawn, measured or drawn at random.
  bool LeadsNowhere(const FrameStack& frames, int letter, std::int32_t depth, double heading) const;
  // Whether the tokens from `from` to the end of their scope (to, or the first
  // "]" that closes no group) at depth make no move; adds their turns.
  bool QuietToScopeEnd(std::uint32_t from, std::uint32_t to, std::int32_t depth, double& turns) const;

  static constexpr std::uint64_t Saturated = std::uint64_t(1) << 62;

  // The moves that the tokens [from, to) make at depth, when they all run.
  std::uint64_t TextMoves(std::uint32_t from, std::uint32_t to, std::int32_t depth) const {
    const auto& tokens = Program.Tokens();
    std::uint64_t moves = 0;
    for (std::uint32_t i = from; i < to; ++i) {
      const Token& t = tokens[i];
      if (t.Kind == TokenKind::Letter) {
        if (depth > 0) moves += ExactMoves[Slot(t.Letter, depth)];
        else moves += t.Letter == 'f' - 'a' || t.Letter == 'g' - 'a';
      } else if (t.Kind == TokenKind::Bar) {
        ++moves;
      }
      if (moves >= Saturated) return Saturated;
    }
    return moves;
  }

  // At most how many moves and group marks the tokens [from, to) of a text
  // make at a depth; stops counting at limit.
  double TextBound(std::uint32_t from, std::uint32_t to, std::int32_t depth, double limit) const {
    const auto& tokens = Program.Tokens();
    double ops = 0;
    to = std::min(to, from + MaxBoundTokens);
    for (std::uint32_t i = from; i < to && ops < limit; ++i) {
      const Token& t = tokens[i];
      if (t.Kind == TokenKind::Letter) {
        if (depth > 0) ops += Effect[Slot(t.Letter, depth)] ? std::max(Bound[Slot(t.Letter, depth)], 1.0) : 0;
        else ops += t.Letter == 'f' - 'a' || t.Letter == 'g' - 'a';
      } else if (t.Kind == TokenKind::Bar) {
        ops += 1;
      }
    }
    return ops;
  }

  std::int32_t StepFor(std::int32_t level, std::int32_t id, bool mayAdd) {
    std::vector<std::int32_t>& byId = StepIndex[std::size_t(level)];
    if (std::size_t(id) < byId.size() && byId[std::size_t(id)] >= 0) return byId[std::size_t(id)];
    if (!mayAdd || Steps.size() >= MaxSteps) return -1;
    if (byId.size() <= std::size_t(id)) byId.resize(Headings.Size(), -1);
    const long double step = StepTable[std::size_t(level)];
    Steps.push_back({step * Headings.Sin(id), step * Headings.Cos(id), level, id});
    byId[std::size_t(id)] = std::int32_t(Steps.size() - 1);
    return byId[std::size_t(id)];
  }

  std::int32_t TapeFor(int letter, std::int32_t depth, std::int32_t id, bool mayAdd) {
    const std::size_t slot = Slot(letter, depth);
    if (std::size_t(id) < TapeById[slot].size() && TapeById[slot][std::size_t(id)] != Unbuilt)
      return TapeById[slot][std::size_t(id)];
    if (!mayAdd) return Failed;
    const std::int32_t built = Build(letter, depth, id);
    std::vector<std::int32_t>& byId = TapeById[slot];  // nested builds may have grown it
    if (byId.size() <= std::size_t(id)) byId.resize(std::max(Headings.Size(), std::size_t(id) + 1), Unbuilt);
    byId[std::size_t(id)] = built;
    return built;
  }

  // Records the expansion of letter at depth from heading id: the same walk as
  // the interpreter's, with nested expansions taken from their own tapes.
  std::int32_t Build(int letter, std::int32_t depth, std::int32_t id) {
    ThrowIfStopped(Stop);
    const auto& tokens = Program.Tokens();
    const std::uint32_t base = Program.Begin(letter), end = Program.End(letter) - base;
    const std::int32_t level = Depth - depth + 1;  // of the body
    const double turnAngle = turnAngle_;
    std::vector<std::uint32_t> ops;
    struct Open {
      std::int32_t Id;
      std::uint32_t Resume;
    };
    std::vector<Open> open;
    std::uint32_t pos = 0, count = 0, nesting = 0;
    std::uint64_t moves = 0, segments = 0;
    std::int32_t current = id;
    for (;;) {
      if (pos >= end) {
        if (open.empty()) break;
        ops.push_back(OpPop);
        current = open.back().Id;
        pos = open.back().Resume;
        open.pop_back();
        count = 0;
        continue;
      }
      const Token& t = tokens[base + pos++];
      switch (t.Kind) {
        case TokenKind::Letter: {
          if (depth - 1 > 0) {
            if (!Effect[Slot(t.Letter, depth - 1)]) break;
            const std::int32_t child = TapeFor(t.Letter, depth - 1, current, true);
            if (child < 0) return Failed;
            const Tape c = Tapes[std::size_t(child)];
            ops.insert(ops.end(), Ops.begin() + c.Offset, Ops.begin() + c.Offset + c.Length);
            current = c.ExitId;
            moves += c.Moves;
            segments += c.Segments;
            nesting = std::max<std::uint32_t>(nesting, std::uint32_t(open.size()) + c.Nesting);
          } else if (t.Letter == 'f' - 'a' || t.Letter == 'g' - 'a') {
            const std::int32_t step = StepFor(level, current, true);
            if (step < 0) return Failed;
            const bool draw = t.Letter == 'f' - 'a';
            ops.push_back((draw ? OpDraw : OpMove) | std::uint32_t(step) << 2);
            ++moves;
            segments += draw;
          }
          break;
        }
        case TokenKind::Bar: {
          const std::int32_t step = StepFor(level, current, true);
          if (step < 0) return Failed;
          ops.push_back(OpDraw | std::uint32_t(step) << 2);
          ++moves;
          ++segments;
          break;
        }
        case TokenKind::Digits:
          count = count * t.A + t.B;
          break;
        case TokenKind::Plus:
        case TokenKind::Minus:
          current = Headings.Turn(current, count, t.Kind == TokenKind::Plus, turnAngle, true);
          if (current < 0) return Failed;
          count = 0;
          break;
        case TokenKind::Open:
          open.push_back({current, std::min(t.A + 1, end)});
          nesting = std::max<std::uint32_t>(nesting, std::uint32_t(open.size()));
          ops.push_back(OpPush);
          count = 0;
          break;
        case TokenKind::Close:
          if (open.empty()) {
            pos = end;  // ends the expansion
          } else {
            ops.push_back(OpPop);
            current = open.back().Id;
            pos = open.back().Resume;
            open.pop_back();
            count = 0;
          }
          break;
      }
      if (ops.size() > MaxTapeOps) return Failed;
    }
    if (Ops.size() + ops.size() > MaxArenaOps || Tapes.size() >= MaxTapes) return Failed;
    if (PackedOps.size() + 2 * ops.size() + 1 > PackedOps.capacity()) return Failed;
    const std::size_t packedStart = PackedOps.size();
    Pack(ops, PackedOps);
    Tapes.push_back({std::uint32_t(Ops.size()), std::uint32_t(ops.size()), std::uint32_t(packedStart),
                     std::uint32_t(PackedOps.size() - packedStart), current, nesting, moves, segments});
    Ops.insert(Ops.end(), ops.begin(), ops.end());
    MaxNesting = std::max(MaxNesting, nesting);
    return std::int32_t(Tapes.size() - 1);
  }
};

}  // namespace engine
