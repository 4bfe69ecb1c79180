/*
 * Stores, for the walkers of all threads, how expansions break into parts, which tapes they have
 * and which effects were computed for them. A lookup tries an index without the lock; on a miss it
 * takes the lock, builds or fetches the entry and publishes its address for later lookups. Parts
 * are built recursively, children before their parent. Since other threads hold addresses into
 * these tables, entries must not move until Forget.
 */
#include "engine/ExpansionSummaries.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/FastMemo.h"

namespace engine {

namespace {

// Parts kept for all expansions, and lists of them.
constexpr std::size_t MaxParts = std::size_t(1) << 20;
constexpr std::size_t MaxLists = std::size_t(1) << 18;
// Where no tape can be had.
const Tape NoTape{};

}  // namespace

ExpansionSummaries::ExpansionSummaries(FastMemo& memo, std::mutex& lock, std::size_t maxEntries)
    : memo_(memo), lock_(lock), maxEntries_(maxEntries), noTape_(&NoTape) {
  // Walks on other threads read parts and lists while one thread adds.
  parts_.reserve(MaxParts);
  lists_.reserve(MaxLists);
}

bool ExpansionSummaries::Parts(int letter, std::int32_t depth, std::int32_t id, PartList& list) {
  const std::uint64_t key = memo_.ExpansionKey(letter, depth, id);
  const PartList* found = listIndex_.Find(key);
  if (found == nullptr) {
    // Lists enter the index when a walk first asks for them: most of those
    // built for effects are never walked.
    std::lock_guard<std::mutex> hold(lock_);
    // A failure is indexed too, as noParts_, so later walks learn of it without taking the lock.
    const PartList* made = PartsFor(letter, depth, id);
    found = made != nullptr ? made : &noParts_;
    // Another thread may have added the key between the first look and the lock, and Add itself
    // does not check for duplicates.
    if (listIndex_.Find(key) == nullptr) listIndex_.Add(key, found);
  }
  // The none-value is told by its address, not by its length: an expansion that only turns has a
  // real list of length 0 with a valid exit heading.
  if (found == &noParts_) return false;
  list = *found;
  return true;
}

bool ExpansionSummaries::PartsUnderLock(int letter, std::int32_t depth, std::int32_t id, PartList& list) {
  std::lock_guard<std::mutex> hold(lock_);
  const PartList* found = PartsFor(letter, depth, id);
  if (found == nullptr) return false;
  list = *found;
  return true;
}

std::int32_t ExpansionSummaries::TapeFor(int letter, std::int32_t depth, std::int32_t id) {
  const std::uint64_t key = memo_.ExpansionKey(letter, depth, id);
  const Tape* found = tapeIndex_.Find(key);
  if (found == nullptr) {
    std::lock_guard<std::mutex> hold(lock_);
    const std::int32_t tape = memo_.TapeFor(letter, depth, id, true);
    if (tapeIndex_.Find(key) == nullptr) tapeIndex_.Add(key, tape >= 0 ? &memo_.Tapes()[std::size_t(tape)] : noTape_);
    return tape;
  }
  // The index is the distance from the first tape, so an address three tapes in gives 3; this
  // needs the tapes to stay where they were when published.
  return found == noTape_ ? Failed : std::int32_t(found - memo_.Tapes().data());
}

// Call with the lock held: it recurses through BuildParts and Child, and the mutex cannot be taken
// twice by one thread. Failures are remembered as NoParts and not tried again until Forget.
const ExpansionSummaries::PartList* ExpansionSummaries::PartsFor(int letter, std::int32_t depth, std::int32_t id) {
  const std::size_t slot = memo_.Slot(letter, depth);
  if (listById_.empty()) listById_.resize(memo_.Slot(0, memo_.Depth()) * 26 + 26);
  if (std::size_t(id) < listById_[slot].size() && listById_[slot][std::size_t(id)] != NoList) {
    const std::int32_t index = listById_[slot][std::size_t(id)];
    return index >= 0 ? &lists_[std::size_t(index)] : nullptr;
  }
  // Gathered apart from parts_, because building the children appends their own lists there and
  // would break up this one's contiguous run.
  std::vector<Part> parts;
  std::int32_t exit = 0;
  const bool built = BuildParts(letter, depth, id, parts, exit) && parts_.size() + parts.size() <= MaxParts;
  std::vector<std::int32_t>& byId = listById_[slot];  // the children's lists may have grown it
  if (byId.size() <= std::size_t(id)) byId.resize(std::max(memo_.Headings().Size(), std::size_t(id) + 1), NoList);
  // Checked after the children have taken their room: growing past the capacity would move storage
  // that other threads read without the lock.
  if (!built || parts_.size() + parts.size() > parts_.capacity() || lists_.size() >= lists_.capacity()) {
    byId[std::size_t(id)] = NoParts;
    return nullptr;
  }
  // With 100 parts stored and 7 new ones, the list gets Offset 100 and Length 7, so Offset must be
  // read before the insert.
  lists_.push_back({std::uint32_t(parts_.size()), std::uint32_t(parts.size()), exit});
  parts_.insert(parts_.end(), parts.begin(), parts.end());
  byId[std::size_t(id)] = std::int32_t(lists_.size() - 1);
  return &lists_.back();
}

bool ExpansionSummaries::BuildParts(int letter, std::int32_t depth, std::int32_t id, std::vector<Part>& parts,
                                    std::int32_t& exit) {
  struct Collector {
    ExpansionSummaries& Store;
    std::vector<Part>& Parts;
    std::int32_t Child(int letter, std::int32_t depth, std::int32_t id) {
      // Where the child ends: from its tape where it has one, else from its parts.
      FastMemo& memo = Store.memo_;
      const std::size_t slot = memo.Slot(letter, depth);
      std::int32_t next = NoId;
      if (memo.Tapeable(slot)) {
        const std::int32_t tape = memo.TapeFor(letter, depth, id, true);
        if (tape >= 0) next = memo.Tapes()[std::size_t(tape)].ExitId;
      }
      if (next < 0) {
        const PartList* list = Store.PartsFor(letter, depth, id);
        if (list == nullptr) return NoId;
        next = list->ExitId;
      }
      // A child that only turns leaves no part, but its exit heading is still returned, so what
      // follows it starts on the right heading.
      if (memo.Does(slot) != DoesTurnsOnly) Parts.push_back({PartChild, std::uint8_t(letter), false, id});
      return next;
    }
    bool Move(bool draw, std::int32_t id) {
      Parts.push_back({PartMove, 0, draw, id});
      return true;
    }
    bool Open() {
      Parts.push_back({PartPush, 0, false, 0});
      return true;
    }
    bool Close() {
      Parts.push_back({PartPop, 0, false, 0});
      return true;
    }
  } collector{*this, parts};
  return memo_.ReadBody(letter, depth, id, collector, exit);
}

const AxisEffect* ExpansionSummaries::Publish(std::uint64_t key, const AxisEffect& effect) {
  std::lock_guard<std::mutex> hold(lock_);
  // Looked up before the room is checked, so a key already stored is still returned when the store
  // is full.
  if (const AxisEffect* known = index_.Find(key)) return known;
  const std::size_t n = index_.Size();
  if (n >= maxEntries_) return nullptr;
  // Blocks hold 1024 effects: entry 1024 opens block 1, and entry 1025 goes to place 1 of it.
  // Adding a block moves only the pointers, never the effects.
  if ((n >> BlockBits) >= blocks_.size())
    blocks_.push_back(std::make_unique<AxisEffect[]>(std::size_t(1) << BlockBits));
  AxisEffect* stored = &blocks_[n >> BlockBits][n & ((std::size_t(1) << BlockBits) - 1)];
  *stored = effect;
  // Added only once the effect is written, since a finder without the lock may read it as soon as
  // its key appears.
  index_.Add(key, stored);
  return stored;
}

}  // namespace engine
