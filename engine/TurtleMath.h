// The turtle's arithmetic, one version for every caller so that all results
// agree bit for bit: sine and cosine in extended precision, and the checked store.
#pragma once

#include <cmath>

#include "runtime/Errors.h"

namespace engine {

// A value stored as a double: beyond the double range is an overflow, NaN an
// invalid operation.
inline double StoreDouble(long double value) {
  const double stored = static_cast<double>(value);
  if (std::isinf(stored)) throw rtl::EOverflow();
  if (std::isnan(stored)) throw rtl::EInvalidOp();
  return stored;
}

// x87 fsin/fcos on x86-64 for |x| < 2^63, the range they reduce themselves;
// sinl/cosl beyond it and on other processors.
inline long double TurtleSin(long double x) {
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_fabsl(x) < 0x1p63L) {
    long double r;
    __asm__("fsin" : "=t"(r) : "0"(x));
    return r;
  }
#endif
  return sinl(x);
}

inline long double TurtleCos(long double x) {
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_fabsl(x) < 0x1p63L) {
    long double r;
    __asm__("fcos" : "=t"(r) : "0"(x));
    return r;
  }
#endif
  return cosl(x);
}

// A move's displacement with noise: its heading disturbed by (r - 0.5) times
// the spread (twice the noise), then the sine (x) or cosine (y) times the step,
// all in extended precision. The one formula of every walk with noise.
inline long double NoisyDx(long double step, long double heading, double r, long double spread) {
  return step * TurtleSin(heading + (r - 0.5L) * spread);
}
inline long double NoisyDy(long double step, long double heading, double r, long double spread) {
  return step * TurtleCos(heading + (r - 0.5L) * spread);
}

}  // namespace engine
