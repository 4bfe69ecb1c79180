// Sine and cosine of the turtle in extended precision, one pair for every caller
// so that all results agree bit for bit. Nothing else.
#pragma once

#include <cmath>

namespace engine {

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

}  // namespace engine
