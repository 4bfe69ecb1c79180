// Interned headings of one pass: each distinct heading value gets an id with
// its sine, cosine and the results of turns. Walking the figure is not done here.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine {

constexpr std::int32_t NoId = -1;        // heading table full, or not found when read-only
constexpr std::int32_t OverflowId = -2;  // the turn overflows
constexpr std::int32_t UnknownId = -3;   // transition not computed yet
constexpr std::size_t MaxHeadings = 1 << 14;

inline std::uint64_t Bits(double d) { return std::bit_cast<std::uint64_t>(d); }

// Every distinct heading of a pass gets an id with its sine, cosine and the
// results of single turns, so that no move computes a sine.
class HeadingTable {
 public:
  std::size_t Size() const { return value_.size(); }
  void Reserve() {
    value_.reserve(MaxHeadings);
    sin_.reserve(MaxHeadings);
    cos_.reserve(MaxHeadings);
    plus_.reserve(MaxHeadings);
    minus_.reserve(MaxHeadings);
  }
  double Value(std::int32_t id) const { return value_[std::size_t(id)]; }
  long double Sin(std::int32_t id) const { return sin_[std::size_t(id)]; }
  long double Cos(std::int32_t id) const { return cos_[std::size_t(id)]; }

  // The id of a heading; NoId when it is new and may not be added.
  std::int32_t Intern(double heading, bool mayAdd);

  // The heading after a turn with the given repeat count, as the interpreter
  // stores it. OverflowId when the stored value would overflow.
  std::int32_t Turn(std::int32_t id, std::uint32_t count, bool plus, double turnAngle, bool mayAdd);

 private:
  std::vector<double> value_;
  std::vector<long double> sin_, cos_;
  std::vector<std::int32_t> plus_, minus_;
  std::unordered_map<std::uint64_t, std::int32_t> index_;
};

}  // namespace engine
