// One thread's walks of one axis through whole expansions, and its caches in
// front of the shared ExpansionSummaries: effects where they hold from the
// walk's position (computed here, outside any lock, where the store has
// none), each part's effect as last met, tapes for small expansions, moves
// one by one where nothing else applies. The 2-D walk of a
// pass (FastWalk) decides where to use it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/AxisEnds.h"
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

// A cache in front of a larger table: one place per hash of the key, the
// last value put there kept with its key (0: none), side by side so that a
// look costs one cache line. It starts small and grows, up to 2^MaxBits
// places, when misses show it is too small.
template <typename Value, int MaxBits>
class TaggedCache {
 public:
  const Value* Find(std::uint64_t key) {
    const std::size_t i = Place(key);
    if (i < places_.size() && places_[i].Key == key) return &places_[i].Held;
    if (++misses_ > 4 * places_.size() && bits_ < MaxBits) Grow();
    return nullptr;
  }
  // Asks the processor for the place of the key ahead of a Find.
  void Prefetch(std::uint64_t key) const {
    if (!places_.empty()) __builtin_prefetch(&places_[Place(key)]);
  }
  // Forgets what it held, keeping its size.
  void Clear() {
    for (Entry& entry : places_) entry.Key = 0;
  }
  void Put(std::uint64_t key, const Value& value) {
    if (places_.empty()) Grow();
    places_[Place(key)] = {key, value};
  }

 private:
  struct Entry {
    std::uint64_t Key;
    Value Held;
  };
  std::size_t Place(std::uint64_t key) const { return std::size_t((key * 0x9e3779b97f4a7c15ull) >> (64 - bits_)); }
  void Grow() {
    bits_ = places_.empty() ? 10 : bits_ + 1;  // what it held is dropped: it comes back
    places_.assign(std::size_t(1) << bits_, Entry{0, Value{}});
    misses_ = 0;
  }
  int bits_ = 10;
  std::size_t misses_ = 0;
  std::vector<Entry> places_;
};

class AxisWalker {
 public:
  // threads: how many walkers the pass that makes this one runs on, which
  // share a bound on the memory their walk ends take.
  AxisWalker(FastMemo& memo, ExpansionSummaries& store, std::size_t threads)
      : memo_(memo), store_(store), ends_(EndsBits(threads)) {}

  // The effect of the expansion of letter at depth (its slot) from heading id
  // on one axis of the given binade and last bit, copied into held: &held,
  // or nullptr when none can be had.
  const AxisEffect* Find(std::size_t slot, int letter, std::int32_t depth, std::int32_t id, Axis axis,
                         std::uint32_t code, unsigned bit, AxisEffect& held);

  // Walks the expansion for one axis alone, from walk.Value: effects where
  // they hold, moves one by one elsewhere, so that it costs only where that
  // axis crosses a binade. effect: the expansion's own, as Find gave it where
  // the walk starts (nullptr: none). False, with walk unspecified, where it
  // cannot go on exactly (an overflow, a turn that overflows); a stop raises.
  bool Walk(int letter, std::int32_t depth, std::int32_t id, Axis axis, const AxisEffect* effect, AxisWalk& walk,
            StopCheck& stop);

  // Where a walk of that expansion from walk.Value ended before, if this
  // walker still holds it: walk then stands at that end.
  bool Known(int letter, std::int32_t depth, std::int32_t id, Axis axis, AxisWalk& walk) const;

  // Forgets what it met, when the memo forgets its headings.
  void Forget() {
    effects_.Clear();
    lists_.Clear();
    tapes_.Clear();
    ends_.Clear();
    hits_ = computed_ = 0;
    off_ = false;
  }

 private:
  using Part = ExpansionSummaries::Part;
  using PartList = ExpansionSummaries::PartList;
  // The walk through the expansion, its tape or its parts, where no effect holds.
  bool WalkWhole(int letter, std::int32_t depth, std::int32_t id, Axis axis, AxisWalk& walk, StopCheck& stop);
  std::uint64_t EndKey(int letter, std::int32_t depth, std::int32_t id, Axis axis) const;
  bool WalkParts(const PartList& list, std::int32_t depth, Axis axis, AxisWalk& walk, StopCheck& stop);
  // Asks ahead for the places of the children's effects that a walk of the
  // parts from value looks up while it stays in value's binade.
  void PrefetchChildren(const PartList& list, std::int32_t depth, Axis axis, double value) const;
  bool WalkTape(const Tape& tape, Axis axis, AxisWalk& walk);
  bool PartsOf(int letter, std::int32_t depth, std::int32_t id, PartList& list);
  // The effect as Find, without counting, from this walker's cache, the
  // store, or computed here and published.
  const AxisEffect* Effect(std::size_t slot, int letter, std::int32_t depth, std::int32_t id, Axis axis,
                           std::uint32_t code, unsigned bit);
  // The effect from the parts in the integer model. False when it cannot be had now.
  bool Compute(int letter, std::int32_t depth, std::int32_t id, Axis axis, std::uint32_t code, unsigned bit,
               AxisEffect& effect);
  // An effect found unusable: the walk leaves the binade. Drops the groups it opened.
  bool Unusable(std::size_t base) {
    offsets_.resize(base);
    return true;
  }
  std::int32_t TapeOf(int letter, std::int32_t depth, std::int32_t id);
  // Places of the walk ends, 2^17 on one thread down to 2^13 on 16: the ends
  // of one thread's walks are found again in both passes, more of them the
  // more it holds (bench row "full Draw, depth 14, 1 thread"), while 2^13
  // places on each of 15 threads keep that Draw on all cores below 64 MB.
  static int EndsBits(std::size_t threads) {
    return 17 - std::min(4, int(std::bit_width(std::max<std::size_t>(threads, 1) - 1)));
  }

  FastMemo& memo_;
  ExpansionSummaries& store_;
  // What this walker met last, in caches of bounded size: the store takes a
  // lock, and threads each keep their own. Effects are kept as values, not
  // pointers into the store: a look then misses the cache once, not three
  // times. Bench row: "full Draw, depth 14, all cores"; 2^13 places (320 KB
  // a thread) keep that Draw's peak below 64 MB on 15 threads.
  TaggedCache<AxisEffect, 13> effects_;
  struct KnownList {
    PartList List{};
    bool Known = false;  // false: the expansion has no parts
  };
  TaggedCache<KnownList, 13> lists_;
  TaggedCache<std::int32_t, 13> tapes_;
  AxisEnds ends_;
  // How the effects pay: a figure whose headings never repeat computes
  // effects it never uses again; then the walker stops asking.
  std::uint64_t hits_ = 0, computed_ = 0;
  bool off_ = false;
  std::vector<double> stack_;   // positions of the groups open in a tape
  std::vector<double> groups_;  // positions of the groups open in the parts walked
  std::vector<std::int64_t> offsets_;  // offsets of the groups open in the parts computed
  std::int64_t budget_ = 0;            // parts left for the request in progress
};

}  // namespace engine
