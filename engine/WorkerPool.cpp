#include "engine/WorkerPool.h"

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
    std::lock_guard<std::mutex> hold(lock_);
    closing_ = true;
  }
  wake_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

void WorkerPool::Run(std::size_t parts, const std::function<void(std::size_t)>& work) {
  finished_ = 0;
  parts_ = parts;
  work_ = &work;
  error_ = nullptr;
  next_ = 0;  // from here on parts may be taken
  {
    std::lock_guard<std::mutex> hold(lock_);
    ++job_;
  }
  wake_.notify_all();
  Take();
  for (int spins = 0; finished_ != parts; ++spins) {
    if (spins < SpinsBeforeSleep) Pause();
    else std::this_thread::yield();
  }
  std::lock_guard<std::mutex> hold(lock_);
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void WorkerPool::Take() {
  for (std::size_t part = next_++; part < parts_; part = next_++) {
    try {
      (*work_)(part);
    } catch (...) {
      std::lock_guard<std::mutex> hold(lock_);
      if (!error_) error_ = std::current_exception();
    }
    ++finished_;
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
    Take();
  }
}

}  // namespace engine
