// What the fast walk knows of one figure: the compiled texts, what each
// expansion does and how many moves it makes, interned headings, step
// lengths per level and recorded move tapes. Walking is the walks' job; this
// only analyses, records and looks up.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Engine.h"
#include "engine/HeadingTable.h"
#include "engine/StopCheck.h"
#include "engine/TokenProgram.h"
#include "engine/Frame.h"

namespace engine {

// Limits that keep the memo well under the memory budget.
constexpr std::size_t MaxSteps = 1 << 18;
constexpr std::size_t MaxTapeOps = 1 << 11;
constexpr std::size_t MaxArenaOps = std::size_t(1) << 22;
constexpr std::size_t MaxBodyNesting = 64;
constexpr std::size_t MaxCheckpoints = 2048;
constexpr std::size_t MaxCheckpointFrames = 512;
// Expansion effects kept.
constexpr std::size_t MaxSummaries = std::size_t(1) << 19;
// Checkpoints come every so many moves, and groups of so many moves become
// tasks: both grow in proportion to the pass, so that neither the tasks nor
// their checkpoints grow in number with the work done (the memory stays flat).
constexpr std::uint64_t MinCheckpointSpacing = 1 << 12, MaxCheckpointSpacing = std::uint64_t(1) << 62;
constexpr double MinSpawnMoves = double(1 << 12);
constexpr double SpawnShare = 512, CheckpointShare = 1024;  // of the pass's size
constexpr std::size_t MaxTapes = 1 << 18;
// Large groups become tasks of their own in a parallel pass (a group restores
// the turtle, so its walk depends on nothing after it, and the box is a
// minimum and maximum that any order gives alike), but deeply nested groups
// are never split off; a bound looks at so many tokens at most.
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
  std::uint32_t Offset, Length;              // raw ops, as recorded
  std::uint32_t PackedOffset, PackedLength;  // packed ops, as run
  std::int32_t ExitId;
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
enum : std::uint8_t { DoesNothing = 0, DoesMove = 1, DoesTurnsOnly = 2 };

class FastMemo {
 public:
  FastMemo(const Engine& engine, std::string_view text, std::int32_t depth);

  // Whether the memo was made for this pass: the same texts, depth and numbers.
  bool Matches(const Engine& e, std::string_view text, std::int32_t depth) const;

  std::size_t Slot(int letter, std::int32_t depth) const {
    return std::size_t(letter) * std::size_t(std::max(depth_, 0) + 1) + std::size_t(depth);
  }
  // The expansion of letter at depth from heading id as one key of caches, never 0.
  std::uint64_t ExpansionKey(int letter, std::int32_t depth, std::int32_t id) const {
    return (std::uint64_t(Slot(letter, depth)) << 28 | std::uint64_t(id)) + 1;
  }
  const TokenProgram& Program() const { return program_; }
  std::int32_t Depth() const { return depth_; }
  HeadingTable& Headings() { return headings_; }
  const HeadingTable& Headings() const { return headings_; }
  const std::vector<double>& StepTable() const { return stepTable_; }  // step length per level; 0 is the start
  bool StepsFinite() const { return stepsFinite_; }
  const std::vector<Step>& Steps() const { return steps_; }
  // What the expansion of a letter at a depth does (DoesNothing ...), and
  // whether it may be recorded as a tape; by Slot.
  std::uint8_t Does(std::size_t slot) const { return does_[slot]; }
  bool Tapeable(std::size_t slot) const { return tapeable_[slot] != 0; }
  const std::vector<Tape>& Tapes() const { return tapes_; }
  // How often a walk that may record asked for a tape recorded before.
  std::uint64_t TapeHits() const { return tapeHits_; }
  const std::vector<std::uint32_t>& Ops() const { return ops_; }
  const std::vector<std::uint32_t>& PackedOps() const { return packedOps_; }
  double TurnAngle() const { return turnAngle_; }
  // Moves and drawn moves of the expansion of a letter at a depth, saturated; by Slot.
  std::uint64_t ExpansionMoves(std::size_t slot) const { return exactMoves_[slot]; }
  std::uint64_t ExpansionSegments(std::size_t slot) const { return exactSegments_[slot]; }
  // Held around TapeFor and HeadingTable::Turn by walks that build while
  // other threads walk: the tables only grow, and never move what they hold.
  std::mutex& Lock() { return lock_; }

  // Forgets every heading and every tape recorded from one, as if new: a
  // walk whose headings drift goes on with those it meets from now on. No
  // other thread may walk meanwhile.
  void ForgetHeadings();

  // Whether the expansion of letter at depth, met at the top of frames from
  // the given heading, leads to no move: nothing moves after it before its
  // group or the figure ends, and no turn up to there can overflow. Passing
  // over it then changes nothing drawn, measured or drawn at random.
  bool LeadsNowhere(const FrameStack& frames, int letter, std::int32_t depth, double heading) const;

  static constexpr std::uint64_t Saturated = std::uint64_t(1) << 62;
  // The moves that the tokens [from, to) make at depth, when they all run.
  std::uint64_t TextMoves(std::uint32_t from, std::uint32_t to, std::int32_t depth) const {
    return TextCount(from, to, depth, exactMoves_, false);
  }
  // At most how many moves and group marks the tokens [from, to) of a text
  // make at a depth; stops counting at limit.
  double TextBound(std::uint32_t from, std::uint32_t to, std::int32_t depth, double limit) const;

  // The tape of letter at depth from heading id, recorded when mayAdd allows;
  // Failed when it cannot be recorded (too large, or the tables are full).
  std::int32_t TapeFor(int letter, std::int32_t depth, std::int32_t id, bool mayAdd);

  // Reads the body of letter at depth once from heading id, turns done:
  // the one reading of a body's tokens that tapes and parts share. The sink
  // gets sink.Child(letter, depth, id), which returns the heading after that
  // expansion (negative: give up), and sink.Move(draw, id), sink.Open(),
  // sink.Close(), which return false to give up. exit: the heading at the end.
  template <typename Sink>
  bool ReadBody(int letter, std::int32_t depth, std::int32_t id, Sink& sink, std::int32_t& exit);

  // Set when a walk passed over turns that no move follows: the pass's final
  // heading is then not the interpreter's (nothing drawn depends on it).
  mutable std::atomic<bool> TurnsLeftOut{false};
  const std::atomic<bool>* Stop = nullptr;  // the running pass's stop flag, looked at per recorded tape

 private:
  static std::array<std::uint64_t, 6> Key(const Engine& e);
  // Per letter and depth: does its expansion move or turn at all, and is it
  // small enough to record as a tape.
  void Analyse();
  // turns_[l, d] over the tokens the expansion runs (up to end), and the
  // expansions that turn without moving marked DoesTurnsOnly.
  void CountTurns(int letter, std::int32_t depth, std::uint32_t end);
  // Whether the tokens from `from` to the end of their scope (to, or the first
  // "]" that closes no group) at depth make no move; adds their turns.
  bool QuietToScopeEnd(std::uint32_t from, std::uint32_t to, std::int32_t depth, double& turns) const;
  // Moves (or drawn moves) of the tokens [from, to) at depth, by the per-slot counts given.
  std::uint64_t TextCount(std::uint32_t from, std::uint32_t to, std::int32_t depth,
                          const std::vector<std::uint64_t>& perSlot, bool drawnOnly) const;
  std::int32_t StepFor(std::int32_t level, std::int32_t id, bool mayAdd);
  // Records the expansion of letter at depth from heading id: the same walk as
  // the interpreter's, with nested expansions taken from their own tapes.
  std::int32_t Build(int letter, std::int32_t depth, std::int32_t id);

  // what the memo was made for
  std::string text_;
  std::array<std::string, 26> bodies_;
  std::int32_t depth_ = 0;
  std::array<std::uint64_t, 6> numbers_{};  // start X, Y, heading, step; turn angle; step scale

  TokenProgram program_;
  double turnAngle_;
  HeadingTable headings_;
  std::vector<double> stepTable_;
  bool stepsFinite_ = true;
  std::vector<Step> steps_;
  std::vector<std::vector<std::int32_t>> stepIndex_;  // [level][id]
  std::vector<std::uint8_t> does_, tapeable_;         // by Slot
  std::vector<std::vector<std::int32_t>> tapeById_;   // by Slot, then by id
  std::vector<Tape> tapes_;
  std::uint64_t tapeHits_ = 0;
  std::vector<std::uint32_t> ops_, packedOps_;
  std::vector<double> bound_;                 // moves and group marks per letter and depth, at most
  std::vector<std::uint64_t> exactMoves_;     // moves per letter and depth, saturated
  std::vector<std::uint64_t> exactSegments_;  // drawn moves per letter and depth, saturated
  std::vector<double> turns_;                 // turn tokens per letter and depth, at most
  double turnSize_ = 0;                       // the largest change of heading one turn token makes
  std::mutex lock_;
};

template <typename Sink>
bool FastMemo::ReadBody(int letter, std::int32_t depth, std::int32_t id, Sink& sink, std::int32_t& exit) {
  const auto& tokens = program_.Tokens();
  const std::uint32_t base = program_.Begin(letter), end = program_.End(letter) - base;
  struct Open {
    std::int32_t Id;
    std::uint32_t Resume;
  };
  std::vector<Open> open;
  std::uint32_t pos = 0, count = 0;
  std::int32_t current = id;
  auto close = [&] {
    current = open.back().Id, pos = open.back().Resume;
    open.pop_back();
    count = 0;
    return sink.Close();
  };
  for (;;) {
    if (pos >= end) {
      if (open.empty()) break;
      if (!close()) return false;
      continue;
    }
    const Token& t = tokens[base + pos++];
    switch (t.Kind) {
      case TokenKind::Letter:
        if (depth - 1 > 0) {
          if (does_[Slot(t.Letter, depth - 1)] == DoesNothing) break;
          current = sink.Child(t.Letter, depth - 1, current);
          if (current < 0) return false;
          break;
        }
        [[fallthrough]];  // at depth 0 a letter does its move
      case TokenKind::Move:
        if (t.Move != MoveKind::None && !sink.Move(t.Move == MoveKind::Draw, current)) return false;
        break;
      case TokenKind::Digits: count = count * t.A + t.B; break;
      case TokenKind::Turn:
        current = headings_.Turn(current, count, t.Plus, turnAngle_, true);
        if (current < 0) return false;  // an overflow: the walk raises it there
        count = 0;
        break;
      case TokenKind::Open:
        open.push_back({current, std::min(t.A + 1, end)});
        count = 0;
        if (!sink.Open()) return false;
        break;
      case TokenKind::Close:
        if (open.empty()) pos = end;  // ends the expansion
        else if (!close()) return false;
        break;
    }
  }
  exit = current;
  return true;
}

}  // namespace engine
