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

// Offsets are of the coordinate's magnitude, in units of the binade's last place.
struct AxisEffect {
  std::int64_t Offset = 0;              // from the start to the end
  std::int64_t Lo = 0, Hi = 0;          // over every vertex, the start included
  std::int64_t DrawLo = 1, DrawHi = 0;  // over the ends of drawn segments; none when DrawLo > DrawHi
  std::int32_t ExitId = 0;              // the heading after the expansion
  bool Usable = false;                  // false: the walk leaves the binade, or a turn overflows
  bool Draws() const { return DrawLo <= DrawHi; }
};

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
  bool Holds(const AxisEffect& e) const { return Mantissa + e.Lo >= Low && Mantissa + e.Hi <= High; }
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
bool StepIncrement(long double step, std::uint32_t code, unsigned bit, std::int64_t& increment);

// Effects by key (slot, heading, axis, binade, last bit), open-addressed.
// One thread adds at a time; others may find meanwhile without a lock (a key
// being added may then be missed). Tables outgrown stay for those still in them.
class EffectIndex {
 public:
  static std::uint64_t Key(std::size_t slot, std::int32_t id, Axis axis, std::uint32_t code, unsigned bit) {
    return ((std::uint64_t(slot) << 28 | std::uint64_t(id)) << 14 | std::uint64_t(code) << 2 |
            std::uint64_t(axis) << 1 | bit) +
           1;  // never 0, which marks a free place
  }
  const AxisEffect* Find(std::uint64_t key) const;
  void Add(std::uint64_t key, const AxisEffect* effect);
  std::size_t Size() const { return count_; }
  // Drops every effect; no thread may be finding meanwhile.
  void Clear() {
    current_.store(nullptr);
    tables_.clear();
    count_ = 0;
  }

 private:
  struct Entry {
    std::atomic<std::uint64_t> Key{0};
    std::atomic<const AxisEffect*> Effect{nullptr};
  };
  struct Table {
    std::size_t Mask;
    std::unique_ptr<Entry[]> Entries;
  };
  static void Place(const Table& table, std::uint64_t key, const AxisEffect* effect);
  std::atomic<const Table*> current_{nullptr};
  std::vector<std::unique_ptr<Table>> tables_;
  std::size_t count_ = 0;
};

// The effects of one pass's expansions and the parts they are made of: the
// store that the walks of every thread share. Its calls take the memo's lock
// (which also guards the memo's own tables), so threads ask it only on a miss
// of their own caches (AxisWalker). Walking is not done here.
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

  // The effect of the expansion of letter at depth (its slot in the memo) from
  // heading id, on one axis of the given binade and last bit; nullptr when it
  // cannot be had (too costly, or the table full). computed: whether it was
  // computed for this request.
  const AxisEffect* Find(std::size_t slot, int letter, std::int32_t depth, std::int32_t id, Axis axis,
                         std::uint32_t code, unsigned bit, bool& computed);
  // The parts of the expansion; false where they cannot be had (a turn
  // overflows, or no room).
  bool Parts(int letter, std::int32_t depth, std::int32_t id, PartList& list);
  // Parts never move once made: room for all of them is taken up front.
  const Part* PartData() const { return parts_.data(); }
  // The memo's tape of the expansion, as FastMemo::TapeFor, under the lock.
  std::int32_t TapeFor(int letter, std::int32_t depth, std::int32_t id);
  // Drops every effect and part, when the memo forgets its headings (no
  // other thread walks then).
  void Forget() {
    index_.Clear();
    blocks_.clear();
    parts_.clear();
    lists_.clear();
    listById_.clear();
  }

 private:
  static constexpr std::int32_t NoList = -1, NoParts = -2;
  const PartList* PartsFor(int letter, std::int32_t depth, std::int32_t id);
  bool BuildParts(int letter, std::int32_t depth, std::int32_t id, std::vector<Part>& parts, std::int32_t& exit);
  const AxisEffect* Get(std::size_t slot, int letter, std::int32_t depth, std::int32_t id, Axis axis,
                        std::uint32_t code, unsigned bit);
  // The effect from the parts in the integer model. False when it cannot be had now.
  bool Compute(int letter, std::int32_t depth, std::int32_t id, Axis axis, std::uint32_t code, unsigned bit,
               AxisEffect& effect);
  const AxisEffect* Insert(std::uint64_t key, const AxisEffect& effect);

  FastMemo& memo_;
  std::mutex& lock_;
  std::size_t maxEntries_;
  // Effects in blocks that never move, found through the index.
  static constexpr int BlockBits = 10;
  std::vector<std::unique_ptr<AxisEffect[]>> blocks_;
  EffectIndex index_;
  std::int64_t budget_ = 0;  // work left for the request in progress
  std::vector<Part> parts_;
  std::vector<PartList> lists_;
  std::vector<std::vector<std::int32_t>> listById_;  // by slot, then heading: index in lists_, or NoList / NoParts
};

}  // namespace engine
