// How far the pass that runs now has come, in moves, for another thread to
// read (a progress line). The pass's walks add the moves they made at the
// points where they look for a stop, so reading costs the pass nothing.
#pragma once

#include <atomic>
#include <cstdint>

namespace engine {

class PassProgress {
 public:
  enum class Kind : std::uint32_t { Measuring, Drawing };
  struct Reading {
    std::uint64_t Pass = 0;  // passes started so far; 0: none yet
    Kind Of = Kind::Measuring;
    std::uint64_t Done = 0;
    std::uint64_t Total = 0;  // 0: not known
  };

  // A pass of total moves begins, none of them made yet.
  void Start(Kind kind, std::uint64_t total) {
    busy_.fetch_add(1, std::memory_order_acq_rel);
    kind_.store(kind, std::memory_order_relaxed);
    total_.store(total, std::memory_order_relaxed);
    done_.store(0, std::memory_order_relaxed);
    busy_.fetch_add(1, std::memory_order_release);
  }
  // The pass begins again on another path.
  void Restart() { done_.store(0, std::memory_order_relaxed); }
  void Add(std::uint64_t moves) { done_.fetch_add(moves, std::memory_order_relaxed); }

  // A reading taken while no pass was starting.
  Reading Read() const {
    for (;;) {
      const std::uint64_t before = busy_.load(std::memory_order_acquire);
      Reading r{before / 2, kind_.load(std::memory_order_relaxed), done_.load(std::memory_order_relaxed),
                total_.load(std::memory_order_relaxed)};
      std::atomic_thread_fence(std::memory_order_acquire);
      if (before % 2 == 0 && busy_.load(std::memory_order_relaxed) == before) return r;
    }
  }

 private:
  std::atomic<std::uint64_t> busy_{0};  // twice the passes started, odd while one starts
  std::atomic<Kind> kind_{Kind::Measuring};
  std::atomic<std::uint64_t> done_{0}, total_{0};
};

}  // namespace engine
