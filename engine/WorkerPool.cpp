/*
 * Hands numbered jobs to waiting threads and shares out their parts, one at a time, by
 * compare-and-swap on claim_. Run fills a slot, resets the count and the error, stores claim_ and
 * only then advances job_ and wakes the helpers. The caller and each helper coming from Serve then
 * meet in Take. Calls of Run must not overlap, as finished_ and error_ serve one job at a time.
 */
#include "engine/WorkerPool.h"

#include <cstdint>
#include <stdexcept>
#include <utility>

namespace engine {

namespace {

// Spins of a waiting thread before it sleeps: some tens of microseconds.
constexpr int SpinsBeforeSleep = 1 << 14;

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

WorkerPool::WorkerPool(std::size_t helpers) {
  try {
    helpers_.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) helpers_.emplace_back([this] { Serve(); });
  } catch (const std::exception&) {
    // std::system_error or std::bad_alloc: go on with the threads there are
  }
}

WorkerPool::~WorkerPool() {
  {
    // The flag changes under the lock so that a helper between testing its condition and falling
    // asleep cannot miss the wake-up. Run advances job_ under the lock for the same reason.
    std::lock_guard<std::mutex> hold(lock_);
    closing_ = true;
  }
  wake_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

void WorkerPool::Run(std::size_t parts, const std::function<void(std::size_t)>& work) {
  // A part number has only the low 32 bits of claim_; within this limit, adding 1 never carries
  // into the job number.
  if (parts > UINT32_MAX) throw std::length_error("WorkerPool: too many parts");
  const std::uint64_t job = job_ + 1;
  Job& slot = jobs_[job & 1];
  slot.work.store(&work, std::memory_order_relaxed);
  slot.parts.store(std::uint32_t(parts), std::memory_order_relaxed);
  finished_ = 0;
  {
    std::lock_guard<std::mutex> hold(lock_);
    error_ = nullptr;
  }
  // For job 3 this stores 3 << 32, that is part 0 of job 3. The release pairs with the acquire in
  // Take, which makes the relaxed stores to the slot visible.
  claim_.store((job & UINT32_MAX) << 32, std::memory_order_release);  // from here on parts may be taken
  {
    std::lock_guard<std::mutex> hold(lock_);
    job_ = job;
  }
  wake_.notify_all();
  Take(std::uint32_t(job));
  // Waits for parts finished, not merely taken, because helpers use the caller's work object until
  // their last part ends.
  for (int spins = 0; finished_ != parts; ++spins) {
    if (spins < SpinsBeforeSleep) Pause();
    else std::this_thread::yield();
  }
  std::lock_guard<std::mutex> hold(lock_);
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void WorkerPool::Take(std::uint32_t job) {
  const Job& slot = jobs_[job & 1];
  std::uint64_t seen = claim_.load(std::memory_order_acquire);
  while (std::uint32_t(seen >> 32) == job) {
    const std::uint32_t part = std::uint32_t(seen);
    if (part >= slot.parts.load(std::memory_order_relaxed)) return;
    if (!claim_.compare_exchange_weak(seen, seen + 1, std::memory_order_acq_rel, std::memory_order_acquire))
      continue;  // another thread took it, or the job changed: look again
    try {
      (*slot.work.load(std::memory_order_relaxed))(part);
    } catch (...) {
      std::lock_guard<std::mutex> hold(lock_);
      if (!error_) error_ = std::current_exception();
    }
    // A part that threw counts too, or Run would wait for ever.
    ++finished_;
    seen = claim_.load(std::memory_order_acquire);
  }
}

void WorkerPool::Serve() {
  std::uint64_t seen = 0;
  while (!closing_) {
    for (int spins = 0; job_ == seen && !closing_ && spins < SpinsBeforeSleep; ++spins) Pause();
    if (job_ == seen) {
      std::unique_lock<std::mutex> hold(lock_);
      wake_.wait(hold, [&] { return closing_ || job_ != seen; });
    }
    if (closing_) return;
    seen = job_;
    Take(std::uint32_t(seen));
  }
}

}  // namespace engine
