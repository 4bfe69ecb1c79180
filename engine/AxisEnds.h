// Where one axis's walks through whole expansions ended, by the exact value
// they started from: a walk that crosses a binade cannot use an expansion's
// effect, but it is a function of its start value alone, and branches hung
// from one line (x = 0 under a trunk) start again and again from the same
// values. A cache of fixed size; computing the walks is AxisWalker's job.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// The end of a one-axis walk through an expansion from a start value, and
// the range of the ends of its drawn segments (none when !Drew).
struct AxisEnd {
  double Value = 0;
  double DrawMin = 0, DrawMax = 0;
  std::int32_t ExitId = 0;
  bool Drew = false;
};

class AxisEnds {
 public:
  // expansion: the memo's key of the expansion with its axis, never 0.
  bool Find(std::uint64_t expansion, double start, AxisEnd& end) const {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(start);
    const std::uint64_t hash = Hash(expansion, bits);
    for (const std::size_t i : {First(hash), Second(hash)}) {
      const Place& p = places_[i];
      if (p.Expansion == expansion && p.Start == bits) {
        end = {p.Value, p.DrawMin, p.DrawMax, p.ExitId, p.Drew};
        return true;
      }
    }
    return false;
  }
  // rank: what the walk cost (its depth). Of its two places it takes the
  // free one or the one of lower rank, so that the few costly walks near the
  // top of a figure stay while many small ones come and go.
  void Put(std::uint64_t expansion, double start, const AxisEnd& end, std::uint16_t rank) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(start);
    const std::uint64_t hash = Hash(expansion, bits);
    Place& a = places_[First(hash)];
    Place& b = places_[Second(hash)];
    (b.Rank < a.Rank ? b : a) = {expansion, bits, end.Value, end.DrawMin, end.DrawMax, end.ExitId, rank, end.Drew};
  }
  void Clear() { places_.assign(places_.size(), Place{}); }

 private:
  // 2^13 places of 48 bytes, 384 kB a thread. Bench row "plant-bush, full Draw".
  static constexpr int Bits = 13;
  struct Place {
    std::uint64_t Expansion = 0, Start = 0;  // 0: free
    double Value = 0, DrawMin = 0, DrawMax = 0;
    std::int32_t ExitId = 0;
    std::uint16_t Rank = 0;
    bool Drew = false;
  };
  static std::uint64_t Hash(std::uint64_t expansion, std::uint64_t start) {
    return ((expansion * 0x9e3779b97f4a7c15ull) ^ start) * 0xbf58476d1ce4e5b9ull;
  }
  static std::size_t First(std::uint64_t hash) { return std::size_t(hash >> (64 - Bits)); }
  static std::size_t Second(std::uint64_t hash) {
    return std::size_t(hash >> (64 - 2 * Bits)) & ((std::size_t(1) << Bits) - 1);
  }
  std::vector<Place> places_ = std::vector<Place>(std::size_t(1) << Bits);
};

}  // namespace engine
