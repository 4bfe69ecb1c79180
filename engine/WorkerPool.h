// A few threads kept for one memo's passes, to run the parts of one job side
// by side with the caller: Run(parts, work) calls work(0) .. work(parts - 1)
// once each and returns when all are done. Jobs come every few tens of
// microseconds, so the threads wait for the next one spinning a while before
// they sleep. No other work here.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class WorkerPool {
 public:
  // Up to helpers threads; those that cannot start leave their share to the others.
  explicit WorkerPool(std::size_t helpers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Threads that run a job's parts, the caller's own included.
  std::size_t Threads() const { return helpers_.size() + 1; }
  // The first exception a part threw is thrown here, after every part ran.
  void Run(std::size_t parts, const std::function<void(std::size_t)>& work);

 private:
  // What a job runs. Two slots, by the job number's last bit: a thread still
  // looking at the job before reads its slot, never the one being filled.
  struct Job {
    std::atomic<const std::function<void(std::size_t)>*> work{nullptr};
    std::atomic<std::uint32_t> parts{0};
  };

  void Serve();
  void Take(std::uint32_t job);  // runs parts of that job until none is left

  std::vector<std::thread> helpers_;
  std::mutex lock_;
  std::condition_variable wake_;
  Job jobs_[2];
  // The job's number in the high half, its next part in the low: a part is
  // taken only while its job is the current one, so a thread late from the
  // job before can never take, or run, a part of the next.
  std::atomic<std::uint64_t> claim_{0};
  std::atomic<std::uint32_t> finished_{0};
  std::atomic<std::uint64_t> job_{0};
  std::atomic<bool> closing_{false};
  std::exception_ptr error_;  // under lock_
};

}  // namespace engine
