// The sines and cosines of the headings a plain walk met last, in a cache of
// fixed size: a figure whose headings do not repeat pays one fsin and fcos
// per new heading, and one that turns back and forth pays none for the
// headings it comes back to. Memory stays the same whatever the figure.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/TurtleMath.h"

namespace engine {

class RecentHeadings {
 public:
  struct Sines {
    long double Sin, Cos;
  };

  RecentHeadings() : places_(std::size_t(1) << Bits) {}

  // TurtleSin and TurtleCos of the heading.
  const Sines& Of(double heading) {
    const std::uint64_t key = std::bit_cast<std::uint64_t>(heading);
    Place& p = places_[std::size_t((key * 0x9e3779b97f4a7c15ull) >> (64 - Bits))];
    if (p.Key != key) {
      p.Key = key;
      p.Value = {TurtleSin(heading), TurtleCos(heading)};
    }
    return p.Value;
  }

 private:
  static constexpr int Bits = 10;
  // A NaN's bits: no heading is NaN, so an unused place never matches.
  static constexpr std::uint64_t Unused = 0x7ff8000000000001ull;
  struct Place {
    std::uint64_t Key = Unused;
    Sines Value{};
  };
  std::vector<Place> places_;
};

}  // namespace engine
