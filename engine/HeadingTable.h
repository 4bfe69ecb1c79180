// Interned headings of one pass: each distinct heading value gets an id with
// its sine, cosine and the results of turns. Walking the figure is not done here.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

constexpr std::int32_t NoId = -1;        // not found, when the table is only read
constexpr std::int32_t OverflowId = -2;  // the turn overflows
constexpr std::int32_t UnknownId = -3;   // transition not computed yet

inline std::uint64_t Bits(double d) { return std::bit_cast<std::uint64_t>(d); }

// Every distinct heading of a pass gets an id with its sine, cosine and the
// results of single turns, so that no move computes a sine. Up to MaxHeadings
// of them: a figure whose headings do not repeat (or drift by rounding) fills
// the table, and its walk then goes on as the plain interpreter does. Entries
// live in blocks that never move, so walks on other threads may read the
// entries they know while one thread adds (under the memo's lock).
class HeadingTable {
 public:
  static constexpr std::size_t MaxHeadings = std::size_t(1) << 14;

  HeadingTable() {
    blocks_.reserve(MaxBlocks);
    index_.reserve(MaxHeadings);  // no rehash while walks add
  }
  std::size_t Size() const { return size_; }
  // Whether a new heading can no longer be added.
  bool Full() const { return size_ >= MaxHeadings; }
  double Value(std::int32_t id) const { return At(id).Value; }
  long double Sin(std::int32_t id) const { return At(id).Sin; }
  long double Cos(std::int32_t id) const { return At(id).Cos; }

  // The id of a heading; NoId when it is new and may not be added, or the
  // table is full.
  std::int32_t Intern(double heading, bool mayAdd);

  // The heading after a turn with the given repeat count, as the interpreter
  // stores it. OverflowId when the stored value would overflow, NoId as Intern.
  std::int32_t Turn(std::int32_t id, std::uint32_t count, bool plus, double turnAngle, bool mayAdd);

 private:
  struct Entry {
    long double Sin, Cos;
    double Value;
    std::int32_t Plus, Minus;  // after one turn without a count, or UnknownId
    // The last turn with a count in each direction, and where it led.
    std::uint32_t CountPlus, CountMinus;
    std::int32_t CountedPlus, CountedMinus;
  };
  static constexpr int BlockBits = 12;
  static constexpr std::size_t MaxBlocks = MaxHeadings >> BlockBits;

  Entry& At(std::int32_t id) { return blocks_[std::size_t(id) >> BlockBits][std::size_t(id) & BlockMask]; }
  const Entry& At(std::int32_t id) const { return blocks_[std::size_t(id) >> BlockBits][std::size_t(id) & BlockMask]; }
  static constexpr std::size_t BlockMask = (std::size_t(1) << BlockBits) - 1;

  std::vector<std::unique_ptr<Entry[]>> blocks_;
  std::size_t size_ = 0;
  std::unordered_map<std::uint64_t, std::int32_t> index_;
};

}  // namespace engine
