// A queue of tasks for a few worker threads that may add tasks while they
// run; Pop ends when the queue is empty and no task is running. No work here.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

namespace engine {

template <typename Task>
class TaskQueue {
 public:
  void Push(Task task) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
  }
  // The next task, or false when every task is done.
  bool Pop(Task& task) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return !tasks_.empty() || running_ == 0; });
    if (tasks_.empty()) return false;
    task = std::move(tasks_.front());
    tasks_.pop_front();
    ++running_;
    return true;
  }
  void Done() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --running_;
    }
    ready_.notify_all();
  }
  void Starting() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++running_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Task> tasks_;
  int running_ = 0;
};

}  // namespace engine
