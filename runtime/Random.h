// The program's one uniform pseudo-random generator on [0, 1): a 32-bit linear
// congruential generator. Seeding from a clock is left to the caller.
#pragma once

#include <cstdint>

namespace rtl {

class RandomGenerator {
 public:
  static constexpr std::uint32_t Multiplier = 134775813u;
  static constexpr std::uint32_t Increment = 1u;

  void Seed(std::uint32_t seed) { state_ = seed; }
  std::uint32_t State() const { return state_; }

  // The next number: the new state divided by 2^32 (exact in a double).
  double Next() {
    state_ = state_ * Multiplier + Increment;
    return double(state_) * (1.0 / 4294967296.0);
  }

  // As if Next() ran count times, in O(log count).
  void Skip(std::uint64_t count);

 private:
  std::uint32_t state_ = 0;
};

}  // namespace rtl
