// One thread's walks of one axis through whole expansions, and its caches in
// front of the shared ExpansionSummaries: effects where they hold from the
// walk's position, each part's effect as last met, tapes for small
// expansions, moves one by one where nothing else applies. The 2-D walk of a
// pass (FastWalk) decides where to use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/ExpansionSummaries.h"
#include "engine/StopCheck.h"

namespace engine {

class FastMemo;
struct Tape;

// One axis of a walk through a whole expansion: where it ends, the heading
// it ends on, and the range of the ends of its drawn segments.
struct AxisWalk {
  double Value = 0;
  double DrawMin = 0, DrawMax = 0;
  bool Drew = false;
  std::int32_t ExitId = 0;
};

class AxisWalker {
 public:
  AxisWalker(FastMemo& memo, ExpansionSummaries& store) : memo_(memo), store_(store) {}

  // The effect of the expansion of letter at depth (its slot) from heading id
  // on one axis of the given binade and last bit; nullptr when none can be had.
  const AxisEffect* Find(std::size_t slot, int letter, std::int32_t depth, std::int32_t id, Axis axis,
                         std::uint32_t code, unsigned bit);

  // Walks the expansion for one axis alone, from walk.Value: effects where
  // they hold, moves one by one elsewhere, so that it costs only where that
  // axis crosses a binade. False, with walk unspecified, where it cannot go
  // on exactly (an overflow, a turn that overflows); a stop raises.
  bool Walk(int letter, std::int32_t depth, std::int32_t id, Axis axis, AxisWalk& walk, StopCheck& stop);

 private:
  using Part = ExpansionSummaries::Part;
  using PartList = ExpansionSummaries::PartList;
  // A walk that knows the effect looked up where it starts (nullptr: none).
  bool WalkFrom(int letter, std::int32_t depth, std::int32_t id, Axis axis, const AxisEffect* effect,
                AxisWalk& walk, StopCheck& stop);
  bool WalkParts(const PartList& list, std::int32_t depth, Axis axis, AxisWalk& walk, StopCheck& stop);
  bool WalkTape(const Tape& tape, Axis axis, AxisWalk& walk);
  // The child effect of part i from a binade and last bit, through the part's cache.
  const AxisEffect* ChildEffect(std::uint32_t i, std::size_t slot, const Part& part, std::int32_t depth, Axis axis,
                                std::uint32_t code, unsigned bit);
  bool PartsOf(int letter, std::int32_t depth, std::int32_t id, PartList& list);
  std::int32_t TapeOf(int letter, std::int32_t depth, std::int32_t id);

  FastMemo& memo_;
  ExpansionSummaries& store_;
  EffectIndex known_;  // effects this walker has met
  // Per part: its child's effect last met on each axis and last bit, and for which binade.
  struct PartCache {
    std::uint16_t Seen[2][2] = {{0, 0}, {0, 0}};
    const AxisEffect* Effect[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
  };
  std::vector<PartCache> partCache_;
  // Part lists and tapes by slot, then heading.
  struct KnownList {
    PartList List{};
    std::int8_t State = 0;  // 0 not asked yet, 1 known, -1 none
  };
  std::vector<std::vector<KnownList>> lists_;
  std::vector<std::vector<std::int32_t>> tapes_;  // Unbuilt: not asked yet
  // How the effects pay: a figure whose headings never repeat computes
  // effects it never uses again; then the walker stops asking.
  std::uint64_t hits_ = 0, computed_ = 0;
  bool off_ = false;
  std::vector<double> stack_;   // positions of the groups open in a tape
  std::vector<double> groups_;  // positions of the groups open in the parts walked
};

}  // namespace engine
