// Where one axis's walks through whole expansions ended, by the exact value
// they started from: a walk that crosses a binade cannot use an expansion's
// effect, but it is a function of its start value alone, and branches hung
// from one line (x = 0 under a trunk) start again and again from the same
// values. A cache of bounded size; computing the walks is AxisWalker's job.
#pragma once

#include <algorithm>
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
  // At most 2^maxBits places: it starts small and grows, dropping what it
  // held, while walks put more ends than it has places.
  explicit AxisEnds(int maxBits) : maxBits_(maxBits) {}

  bool Find(std::uint64_t expansion, double start, AxisEnd& end) const {
    if (places_.empty()) return false;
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
    if (places_.empty() || (++puts_ > 4 * places_.size() && bits_ < maxBits_)) Grow();
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(start);
    const std::uint64_t hash = Hash(expansion, bits);
    Place& a = places_[First(hash)];
    Place& b = places_[Second(hash)];
    (b.Rank < a.Rank ? b : a) = {expansion, bits, end.Value, end.DrawMin, end.DrawMax, end.ExitId, rank, end.Drew};
  }
  void Clear() { places_.assign(places_.size(), Place{}); }

 private:
  // 48 bytes a place: 2^13 places take 384 kB, 2^17 6 MB. Bench rows
  // "plant-bush, full Draw" and "full Draw, depth 14, 1 thread".
  static constexpr int MinBits = 10;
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
  std::size_t First(std::uint64_t hash) const { return std::size_t(hash >> (64 - bits_)); }
  std::size_t Second(std::uint64_t hash) const {
    return std::size_t(hash >> (64 - 2 * bits_)) & ((std::size_t(1) << bits_) - 1);
  }
  void Grow() {
    bits_ = places_.empty() ? std::min(MinBits, maxBits_) : bits_ + 1;
    places_.assign(std::size_t(1) << bits_, Place{});
    puts_ = 0;
  }
  int maxBits_, bits_ = 0;
  std::size_t puts_ = 0;
  std::vector<Place> places_;
};

}  // namespace engine
