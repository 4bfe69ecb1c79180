// How a pass notices that another thread asked it to stop: a countdown of work
// units and one relaxed load of the flag when it runs out. At the same points
// a walk adds the moves it made since to the pass's progress.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/PassProgress.h"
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
  // moves: the walk's count of its moves, as it stands now; what it gains
  // from here on goes to progress (none: nowhere).
  StopCheck(const std::atomic<bool>* flag, PassProgress* progress, const std::uint64_t& moves)
      : flag_(flag), progress_(progress), moves_(&moves), reported_(moves) {}
  // Counts units of work, looking at the flag when StopInterval have passed.
  void Tick(std::int64_t units = 1) {
    budget_ -= units;
    if (budget_ <= 0) [[unlikely]]
      Refill();
  }
  void Now() const { ThrowIfStopped(flag_); }

  // Adds the moves made since the last report to the progress.
  void Report() {
    if (progress_ == nullptr) return;
    progress_->Add(*moves_ - reported_);
    reported_ = *moves_;
  }
  // The walk's count grew by moves that another walk reported.
  void ReportedElsewhere(std::uint64_t moves) { reported_ += moves; }

 private:
  void Refill() {
    budget_ = StopInterval;
    Report();
    ThrowIfStopped(flag_);
  }

  const std::atomic<bool>* flag_;
  PassProgress* progress_ = nullptr;
  const std::uint64_t* moves_ = nullptr;
  std::uint64_t reported_ = 0;
  std::int64_t budget_ = StopInterval;
};

}  // namespace engine
