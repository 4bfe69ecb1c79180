// What a whole expansion does to one coordinate while its walk stays inside
// one binade (the same sign and exponent). There, adding a step in extended
// precision and storing the sum as a double is an integer add on the 53-bit
// mantissa: the first rounding is to a grid finer by 2^11 on which the start
// lies, so it depends only on the step; the second depends on it and on the
// mantissa's last bit, which decides a tie. An expansion's effect on an axis
// is then a function of (letter, depth, heading, binade, last bit), computed
// once and reused wherever that key comes back.
#pragma once

#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>


namespace engine {

class FastMemo;
struct Tape;

enum class Axis : std::uint8_t { X = 0, Y = 1 };

// Offsets are of the coordinate's magnitude, in units of the binade's last
// place. Packed in 32 bytes, so that two fill a cache line and none straddles
// two: the offset and the drawn range exactly, the range over every vertex
// rounded outward to a grain of 2^Grain places (2^-23 of a binade: an effect
// seldom fails to hold only because of it, and then the walk goes on exactly
// without it), beside the heading it ends on.
class AxisEffect {
 public:
  // Beyond this an offset can no longer stay inside any binade.
  static constexpr std::int64_t Escaped = std::int64_t(1) << 53;
  // Exit headings it can hold.
  static constexpr std::size_t MaxIds = std::size_t(1) << 14;

  // An effect that is not usable: the walk leaves the binade, or a turn overflows.
  AxisEffect() = default;
  // offset: from the start to the end; lo .. hi (lo <= 0 <= hi) over every
  // vertex, the start included; drawLo .. drawHi over the ends of drawn
  // segments, none when drawLo > drawHi; exitId: the heading after the
  // expansion. Every offset lies within Escaped of the start.
  AxisEffect(std::int64_t offset, std::int64_t lo, std::int64_t hi, std::int64_t drawLo, std::int64_t drawHi,
             std::int32_t exitId)
      : offset_(offset),
        drawLo_(drawLo <= drawHi ? drawLo : 1),
        drawHi_(drawLo <= drawHi ? drawHi : 0),
        bounds_(Grains(-lo) << LoShift | Grains(hi) << HiShift | std::uint64_t(exitId)) {}

  bool Usable() const { return (bounds_ >> LoShift & FieldMask) != FieldMask; }
  std::int64_t Offset() const { return offset_; }
  // At or below the lowest vertex, and at or above the highest.
  std::int64_t Lo() const { return -(std::int64_t(bounds_ >> LoShift & FieldMask) << Grain); }
  std::int64_t Hi() const { return std::int64_t(bounds_ >> HiShift & FieldMask) << Grain; }
  std::int64_t DrawLo() const { return drawLo_; }
  std::int64_t DrawHi() const { return drawHi_; }
  bool Draws() const { return drawLo_ <= drawHi_; }
  std::int32_t ExitId() const { return std::int32_t(bounds_ & IdMask); }

 private:
  static constexpr int Grain = 29, IdBits = std::countr_zero(MaxIds), FieldBits = 25;
  static constexpr int LoShift = IdBits, HiShift = IdBits + FieldBits;
  static constexpr std::uint64_t IdMask = (std::uint64_t(1) << IdBits) - 1;
  // A field's largest value marks an effect that is not usable: no offset
  // within Escaped rounds up to it.
  static constexpr std::uint64_t FieldMask = (std::uint64_t(1) << FieldBits) - 1;
  static_assert(((Escaped - 1) >> Grain) + 1 < std::int64_t(FieldMask) && HiShift + FieldBits == 64);
  static std::uint64_t Grains(std::int64_t magnitude) {
    return std::uint64_t((magnitude + (std::int64_t(1) << Grain) - 1) >> Grain);
  }
  std::int64_t offset_ = 0, drawLo_ = 1, drawHi_ = 0;
  std::uint64_t bounds_ = FieldMask << LoShift;  // magnitudes of lo and hi in grains, and the exit heading
};
static_assert(sizeof(AxisEffect) == 32);

// A normal double as its binade (sign and exponent, the top 12 bits) and the
// mantissa of its magnitude with the leading bit.
struct Binade {
  static constexpr std::int64_t Lead = std::int64_t(1) << 52;
  // One place of margin below and two above: a walk within them never has an
  // exact sum outside the binade, so the integer model holds at every move.
  static constexpr std::int64_t Low = Lead + 1, High = 2 * Lead - 2;

  std::uint32_t Code = 0;
  std::int64_t Mantissa = 0;

  // False for zero, subnormal, infinite and NaN values.
  static bool Of(double value, Binade& b) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const std::uint32_t exponent = std::uint32_t(bits >> 52) & 0x7ff;
    if (exponent == 0 || exponent == 0x7ff) return false;
    b.Code = std::uint32_t(bits >> 52);
    b.Mantissa = std::int64_t(bits & (Lead - 1)) | Lead;
    return true;
  }
  unsigned LastBit() const { return unsigned(Mantissa & 1); }
  bool Holds(const AxisEffect& e) const { return Mantissa + e.Lo() >= Low && Mantissa + e.Hi() <= High; }
  bool Negative() const { return (Code & 0x800) != 0; }
  double Value(std::int64_t mantissa) const {
    return std::bit_cast<double>(std::uint64_t(Code) << 52 | std::uint64_t(mantissa - Lead));
  }
  // The smallest and largest coordinate among the offsets lo .. hi.
  double Min(std::int64_t lo, std::int64_t hi) const { return Value(Mantissa + (Negative() ? hi : lo)); }
  double Max(std::int64_t lo, std::int64_t hi) const { return Value(Mantissa + (Negative() ? lo : hi)); }
  // Near the smallest (or largest) of those coordinates, for offsets that may
  // leave the binade: the integer model's value, not the walk's.
  double Near(std::int64_t lo, std::int64_t hi, bool largest) const {
    const double magnitude = std::ldexp(double(Mantissa + (Negative() == largest ? lo : hi)), int(Code & 0x7ff) - 1075);
    return Negative() ? -magnitude : magnitude;
  }
};

// The mantissa increment of one step added to any coordinate of a binade whose
// last bit is the given one; false when the step may leave the binade.
// Inline: the effects' computation calls it for each move, with an 80-bit argument.
inline bool StepIncrement(long double step, std::uint32_t code, unsigned bit, std::int64_t& increment) {
  // Any coordinate of the binade with that last bit gives the same increment:
  // take the one in the middle.
  constexpr std::uint64_t FractionMask = (std::uint64_t(1) << 52) - 1;
  const std::uint64_t before = std::uint64_t(code) << 52 | std::uint64_t(1) << 51 | bit;
  const double after = static_cast<double>(std::bit_cast<double>(before) + step);
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(after);
  if (bits >> 52 != code) return false;
  increment = std::int64_t(bits & FractionMask) - std::int64_t(before & FractionMask);
  return increment <= AxisEffect::Escaped / 8 && increment >= -AxisEffect::Escaped / 8;
}

// Values by key (never 0), open-addressed: what one thread publishes for
// all. One thread adds at a time; others may find meanwhile without a lock
// (a key being added may then be missed). Tables outgrown stay for those
// still in them; the values never move.
template <typename T>
class KeyIndex {
 public:
  const T* Find(std::uint64_t key) const {
    const Table* table = current_.load(std::memory_order_acquire);
    if (table == nullptr) return nullptr;
    for (std::size_t i = Mix(key) & table->Mask;; i = (i + 1) & table->Mask) {
      const std::uint64_t found = table->Entries[i].Key.load(std::memory_order_acquire);
      if (found == key) return table->Entries[i].Found.load(std::memory_order_relaxed);
      if (found == 0) return nullptr;
    }
  }
  // Asks the processor for the key's first place ahead of a Find.
  void Prefetch(std::uint64_t key) const {
    const Table* table = current_.load(std::memory_order_acquire);
    if (table != nullptr) __builtin_prefetch(&table->Entries[Mix(key) & table->Mask]);
  }
  void Add(std::uint64_t key, const T* value) {
    const Table* table = current_.load(std::memory_order_relaxed);
    if (table == nullptr || 4 * (count_ + 1) > 3 * (table->Mask + 1)) {  // three quarters full at most
      const std::size_t size = table == nullptr ? 1024 : 2 * (table->Mask + 1);
      auto grown = std::make_unique<Table>(Table{size - 1, std::make_unique<Entry[]>(size)});
      if (table != nullptr)
        for (std::size_t i = 0; i <= table->Mask; ++i)
          if (const std::uint64_t k = table->Entries[i].Key.load(std::memory_order_relaxed))
            Place(*grown, k, table->Entries[i].Found.load(std::memory_order_relaxed));
      table = grown.get();
      tables_.push_back(std::move(grown));
      current_.store(table, std::memory_order_release);
    }
    Place(*table, key, value);
    ++count_;
  }
  std::size_t Size() const { return count_; }
  // Drops every value; no thread may be finding meanwhile.
  void Clear() {
    current_.store(nullptr);
    tables_.clear();
    count_ = 0;
  }

 private:
  struct Entry {
    std::atomic<std::uint64_t> Key{0};
    std::atomic<const T*> Found{nullptr};
  };
  struct Table {
    std::size_t Mask;
    std::unique_ptr<Entry[]> Entries;
  };
  static std::uint64_t Mix(std::uint64_t key) {
    key ^= key >> 31;
    key *= 0x9e3779b97f4a7c15ull;
    return key ^ (key >> 29);
  }
  static void Place(const Table& table, std::uint64_t key, const T* value) {
    std::size_t i = Mix(key) & table.Mask;
    while (table.Entries[i].Key.load(std::memory_order_relaxed) != 0) i = (i + 1) & table.Mask;
    table.Entries[i].Found.store(value, std::memory_order_relaxed);
    table.Entries[i].Key.store(key, std::memory_order_release);  // the value is there before its key
  }
  std::atomic<const Table*> current_{nullptr};
  std::vector<std::unique_ptr<Table>> tables_;
  std::size_t count_ = 0;
};

// Effects by key (slot, heading, axis, binade, last bit).
class EffectIndex : public KeyIndex<AxisEffect> {
 public:
  static std::uint64_t Key(std::size_t slot, std::int32_t id, Axis axis, std::uint32_t code, unsigned bit) {
    return ((std::uint64_t(slot) << 28 | std::uint64_t(id)) << 14 | std::uint64_t(code) << 2 |
            std::uint64_t(axis) << 1 | bit) +
           1;  // never 0, which marks a free place
  }
};

// The effects of one pass's expansions and the parts they are made of: the
// store that the walks of every thread share. Effects are computed by each
// thread's walker (AxisWalker) outside any lock and published here under a
// short one, which also guards the memo's own tables; they are found without
// it. Parts are built under it. Walking is not done here.
class ExpansionSummaries {
 public:
  // Expansions of fewer moves are replayed rather than looked up.
  static constexpr std::uint64_t MinMoves = 8;

  // Whether a pass of that depth may use them: deeper ones would recurse too far.
  static bool Serve(std::int32_t depth) { return depth <= MaxDepth; }
  static constexpr std::int32_t MaxDepth = 256;

  // An expansion as its parts: the expansions it makes with their headings,
  // its own moves and its groups, its turns done. Built once per letter,
  // depth and heading; both the effects and the walks go through them.
  enum : std::uint8_t { PartChild, PartMove, PartPush, PartPop };
  struct Part {
    std::uint8_t Kind, Letter;
    bool Draw;
    std::int32_t Id;  // where the child starts, or the heading of the move
  };
  struct PartList {
    std::uint32_t Offset, Length;
    std::int32_t ExitId;
  };

  ExpansionSummaries(FastMemo& memo, std::mutex& lock, std::size_t maxEntries);

  // The effect published under a key (EffectIndex::Key), or nullptr; without the lock.
  const AxisEffect* Known(std::uint64_t key) const { return index_.Find(key); }
  void Prefetch(std::uint64_t key) const { index_.Prefetch(key); }
  // Publishes an effect computed for a key: the one stored, which another
  // thread may have published first; nullptr when the store is full.
  const AxisEffect* Publish(std::uint64_t key, const AxisEffect& effect);
  // The parts of the expansion; false where they cannot be had (a turn
  // overflows, or no room). Found without the lock where a walk asked for
  // them before.
  bool Parts(int letter, std::int32_t depth, std::int32_t id, PartList& list);
  // The same, looked up or built under the lock at once, for an effect being
  // computed: most of the lists it asks for are not built yet, and looking
  // first without the lock then costs two more misses of the cache.
  bool PartsUnderLock(int letter, std::int32_t depth, std::int32_t id, PartList& list);
  // Parts never move once made: room for all of them is taken up front.
  const Part* PartData() const { return parts_.data(); }
  // The memo's tape of the expansion, as FastMemo::TapeFor: found without
  // the lock where it was asked for before, else recorded under it.
  std::int32_t TapeFor(int letter, std::int32_t depth, std::int32_t id);
  // Drops every effect and part, when the memo forgets its headings (no
  // other thread walks then).
  void Forget() {
    index_.Clear();
    listIndex_.Clear();
    tapeIndex_.Clear();
    blocks_.clear();
    parts_.clear();
    lists_.clear();
    listById_.clear();
  }

 private:
  static constexpr std::int32_t NoList = -1, NoParts = -2;
  const PartList* PartsFor(int letter, std::int32_t depth, std::int32_t id);
  bool BuildParts(int letter, std::int32_t depth, std::int32_t id, std::vector<Part>& parts, std::int32_t& exit);

  FastMemo& memo_;
  std::mutex& lock_;
  std::size_t maxEntries_;
  // Effects in blocks that never move, found through the index.
  static constexpr int BlockBits = 10;
  std::vector<std::unique_ptr<AxisEffect[]>> blocks_;
  EffectIndex index_;
  std::vector<Part> parts_;
  std::vector<PartList> lists_;  // room for all taken up front: they never move
  // What walks on any thread find without the lock (ExpansionKey): the
  // parts of an expansion, and its tape; the none-values where none can be had.
  KeyIndex<PartList> listIndex_;
  KeyIndex<Tape> tapeIndex_;
  const PartList noParts_{};
  const Tape* const noTape_;
  std::vector<std::vector<std::int32_t>> listById_;  // by slot, then heading: index in lists_, or NoList / NoParts
};

}  // namespace engine
