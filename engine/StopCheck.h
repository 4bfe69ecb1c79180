// How a pass notices that another thread asked it to stop: a countdown of work
// units and one relaxed load of the flag when it runs out. Raising is all it does.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/Errors.h"

namespace engine {

// Units of work between two looks at the flag: a walk step or a replayed
// tape op each count one, so a look comes every few tens of microseconds of
// work without noise and every millisecond or two with it.
constexpr std::int64_t StopInterval = 1 << 14;

// Throws rtl::EAbort when the flag is set.
inline void ThrowIfStopped(const std::atomic<bool>* flag) {
  if (flag != nullptr && flag->load(std::memory_order_relaxed)) throw rtl::EAbort();
}

class StopCheck {
 public:
  explicit StopCheck(const std::atomic<bool>* flag) : flag_(flag) {}
  // Counts units of work, looking at the flag when StopInterval have passed.
  void Tick(std::int64_t units = 1) {
    budget_ -= units;
    if (budget_ <= 0) [[unlikely]]
      Refill();
  }
  void Now() const { ThrowIfStopped(flag_); }

 private:
  void Refill() {
    budget_ = StopInterval;
    ThrowIfStopped(flag_);
  }

  const std::atomic<bool>* flag_;
  std::int64_t budget_ = StopInterval;
};

}  // namespace engine
