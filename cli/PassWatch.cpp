/*
 * Ties a periodic redraw thread and the engine's pass counters to one object's lifetime.
 */
#include "cli/PassWatch.h"

namespace cli {

PassWatch::PassWatch(engine::Engine& engine, RenderProgress& progress) : engine_(engine), progress_(progress) {
  if (!progress.Shown()) return;
  thread_ = std::jthread([this](std::stop_token stop) { Watch(stop); });
  progress.Follow(&passes_);
  engine.Progress = &passes_;
}

PassWatch::~PassWatch() {
  if (!thread_.joinable()) return;
  engine_.Progress = nullptr;
  thread_.request_stop();
  thread_.join();
  // Comes after the join, since until then the thread may still be inside LookAtPasses.
  progress_.Follow(nullptr);
}

void PassWatch::Watch(std::stop_token stop) {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    // The predicate is never true, so only the timeout or a stop request ends the wait.
    wake_.wait_for(hold, stop, progress_.Redraw(), [] { return false; });
    if (stop.stop_requested()) return;
    progress_.LookAtPasses();
  }
}

}  // namespace cli
