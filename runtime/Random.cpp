#include "runtime/Random.h"

namespace rtl {

void RandomGenerator::Skip(std::uint64_t count) {
  // Compose the affine step s -> a s + c with itself by repeated squaring.
  std::uint32_t a = Multiplier, c = Increment;
  std::uint32_t totalA = 1, totalC = 0;
  while (count != 0) {
    if (count & 1) {
      totalA = totalA * a;
      totalC = totalC * a + c;
    }
    c = c * a + c;
    a = a * a;
    count >>= 1;
  }
  state_ = state_ * totalA + totalC;
}

}  // namespace rtl
