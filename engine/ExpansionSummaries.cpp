#include "engine/ExpansionSummaries.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/FastMemo.h"

namespace engine {

namespace {

constexpr std::uint64_t FractionMask = (std::uint64_t(1) << 52) - 1;
// Beyond this an offset can no longer stay inside any binade.
constexpr std::int64_t Escaped = std::int64_t(1) << 53;
// Parts one request may go through in all before it gives up; what it finished stays.
constexpr std::int64_t RequestBudget = std::int64_t(1) << 16;
// Parts kept for all expansions.
constexpr std::size_t MaxParts = std::size_t(1) << 20;

std::uint64_t Mix(std::uint64_t key) {
  key ^= key >> 31;
  key *= 0x9e3779b97f4a7c15ull;
  return key ^ (key >> 29);
}

}  // namespace

bool StepIncrement(long double step, std::uint32_t code, unsigned bit, std::int64_t& increment) {
  // Any coordinate of the binade with that last bit gives the same increment:
  // take the one in the middle.
  const std::uint64_t before = std::uint64_t(code) << 52 | std::uint64_t(1) << 51 | bit;
  const double after = static_cast<double>(std::bit_cast<double>(before) + step);
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(after);
  if (bits >> 52 != code) return false;
  increment = std::int64_t(bits & FractionMask) - std::int64_t(before & FractionMask);
  return increment <= Escaped / 8 && increment >= -Escaped / 8;
}

ExpansionSummaries::ExpansionSummaries(FastMemo& memo, std::mutex& lock, std::size_t maxEntries)
    : memo_(memo), lock_(lock), maxEntries_(maxEntries) {
  // Walks on other threads read parts while one thread adds.
  parts_.reserve(MaxParts);
}

const AxisEffect* ExpansionSummaries::Find(std::size_t slot, int letter, std::int32_t depth, std::int32_t id, Axis axis,
                                           std::uint32_t code, unsigned bit, bool& computed) {
  const std::uint64_t key = EffectIndex::Key(slot, id, axis, code, bit);
  computed = false;
  if (const AxisEffect* known = index_.Find(key)) return known;  // without the lock: most are there
  std::lock_guard<std::mutex> hold(lock_);
  if (const AxisEffect* known = index_.Find(key)) return known;
  computed = true;
  budget_ = RequestBudget;
  return Get(slot, letter, depth, id, axis, code, bit);
}

bool ExpansionSummaries::Parts(int letter, std::int32_t depth, std::int32_t id, PartList& list) {
  std::lock_guard<std::mutex> hold(lock_);
  const PartList* found = PartsFor(letter, depth, id);
  if (found == nullptr) return false;
  list = *found;
  return true;
}

std::int32_t ExpansionSummaries::TapeFor(int letter, std::int32_t depth, std::int32_t id) {
  std::lock_guard<std::mutex> hold(lock_);
  return memo_.TapeFor(letter, depth, id, true);
}

const AxisEffect* ExpansionSummaries::Get(std::size_t slot, int letter, std::int32_t depth, std::int32_t id, Axis axis,
                                          std::uint32_t code, unsigned bit) {
  const std::uint64_t key = EffectIndex::Key(slot, id, axis, code, bit);
  if (const AxisEffect* known = index_.Find(key)) return known;
  if (index_.Size() >= maxEntries_) return nullptr;
  AxisEffect effect;
  if (!Compute(letter, depth, id, axis, code, bit, effect)) return nullptr;
  return Insert(key, effect);
}

bool ExpansionSummaries::Compute(int letter, std::int32_t depth, std::int32_t id, Axis axis, std::uint32_t code,
                                 unsigned bit, AxisEffect& effect) {
  const PartList* found = PartsFor(letter, depth, id);
  if (found == nullptr) return false;
  const PartList list = *found;  // a copy: the children may add lists
  budget_ -= std::int64_t(list.Length) + 1;
  if (budget_ < 0) return false;
  const long double step = memo_.StepTable()[std::size_t(memo_.Depth() - depth + 1)];
  const HeadingTable& headings = memo_.Headings();
  std::vector<std::int64_t> open;
  std::int64_t offset = 0, lo = 0, hi = 0, drawLo = Escaped, drawHi = -Escaped;
  effect.Usable = false;
  for (std::uint32_t i = list.Offset; i < list.Offset + list.Length; ++i) {
    const Part part = parts_[i];
    const unsigned last = unsigned(bit + std::uint64_t(offset)) & 1;
    switch (part.Kind) {
      case PartChild: {
        const AxisEffect* c =
            Get(memo_.Slot(part.Letter, depth - 1), part.Letter, depth - 1, part.Id, axis, code, last);
        if (c == nullptr) return false;
        if (!c->Usable) return true;  // the child leaves the binade from anywhere in it, so this does too
        lo = std::min(lo, offset + c->Lo), hi = std::max(hi, offset + c->Hi);
        if (c->Draws()) drawLo = std::min(drawLo, offset + c->DrawLo), drawHi = std::max(drawHi, offset + c->DrawHi);
        offset += c->Offset;
        break;
      }
      case PartMove: {
        const long double d = step * (axis == Axis::X ? headings.Sin(part.Id) : headings.Cos(part.Id));
        std::int64_t increment;
        if (!StepIncrement(d, code, last, increment)) return true;
        if (part.Draw) drawLo = std::min(drawLo, offset), drawHi = std::max(drawHi, offset);
        offset += increment;
        if (part.Draw) drawLo = std::min(drawLo, offset), drawHi = std::max(drawHi, offset);
        lo = std::min(lo, offset), hi = std::max(hi, offset);
        break;
      }
      case PartPush: open.push_back(offset); break;
      case PartPop:
        offset = open.back();
        open.pop_back();
        break;
    }
    if (lo <= -Escaped || hi >= Escaped) return true;
  }
  effect = {offset, lo, hi, drawLo, drawHi, list.ExitId, true};
  if (!effect.Draws()) effect.DrawLo = 1, effect.DrawHi = 0;
  return true;
}

const ExpansionSummaries::PartList* ExpansionSummaries::PartsFor(int letter, std::int32_t depth, std::int32_t id) {
  const std::size_t slot = memo_.Slot(letter, depth);
  if (listById_.empty()) listById_.resize(memo_.Slot(0, memo_.Depth()) * 26 + 26);
  if (std::size_t(id) < listById_[slot].size() && listById_[slot][std::size_t(id)] != NoList) {
    const std::int32_t index = listById_[slot][std::size_t(id)];
    return index >= 0 ? &lists_[std::size_t(index)] : nullptr;
  }
  std::vector<Part> parts;
  std::int32_t exit = 0;
  const bool built = BuildParts(letter, depth, id, parts, exit) && parts_.size() + parts.size() <= MaxParts;
  std::vector<std::int32_t>& byId = listById_[slot];  // the children's lists may have grown it
  if (byId.size() <= std::size_t(id)) byId.resize(std::max(memo_.Headings().Size(), std::size_t(id) + 1), NoList);
  if (!built) {
    byId[std::size_t(id)] = NoParts;
    return nullptr;
  }
  if (parts_.size() + parts.size() > parts_.capacity()) {
    byId[std::size_t(id)] = NoParts;
    return nullptr;
  }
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

const AxisEffect* ExpansionSummaries::Insert(std::uint64_t key, const AxisEffect& effect) {
  const std::size_t n = index_.Size();
  if ((n >> BlockBits) >= blocks_.size())
    blocks_.push_back(std::make_unique<AxisEffect[]>(std::size_t(1) << BlockBits));
  AxisEffect* stored = &blocks_[n >> BlockBits][n & ((std::size_t(1) << BlockBits) - 1)];
  *stored = effect;
  index_.Add(key, stored);
  return stored;
}

const AxisEffect* EffectIndex::Find(std::uint64_t key) const {
  const Table* table = current_.load(std::memory_order_acquire);
  if (table == nullptr) return nullptr;
  for (std::size_t i = Mix(key) & table->Mask;; i = (i + 1) & table->Mask) {
    const std::uint64_t found = table->Entries[i].Key.load(std::memory_order_acquire);
    if (found == key) return table->Entries[i].Effect.load(std::memory_order_relaxed);
    if (found == 0) return nullptr;
  }
}

void EffectIndex::Place(const Table& table, std::uint64_t key, const AxisEffect* effect) {
  std::size_t i = Mix(key) & table.Mask;
  while (table.Entries[i].Key.load(std::memory_order_relaxed) != 0) i = (i + 1) & table.Mask;
  table.Entries[i].Effect.store(effect, std::memory_order_relaxed);
  table.Entries[i].Key.store(key, std::memory_order_release);  // the effect is there before its key
}

void EffectIndex::Add(std::uint64_t key, const AxisEffect* effect) {
  const Table* table = current_.load(std::memory_order_relaxed);
  if (table == nullptr || 4 * (count_ + 1) > 3 * (table->Mask + 1)) {  // three quarters full at most
    const std::size_t size = table == nullptr ? 1024 : 2 * (table->Mask + 1);
    auto grown = std::make_unique<Table>(Table{size - 1, std::make_unique<Entry[]>(size)});
    if (table != nullptr)
      for (std::size_t i = 0; i <= table->Mask; ++i)
        if (const std::uint64_t k = table->Entries[i].Key.load(std::memory_order_relaxed))
          Place(*grown, k, table->Entries[i].Effect.load(std::memory_order_relaxed));
    table = grown.get();
    tables_.push_back(std::move(grown));
    current_.store(table, std::memory_order_release);
  }
  Place(*table, key, effect);
  ++count_;
}

}  // namespace engine
