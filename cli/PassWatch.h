// While it lives, the engine reports its passes' moves and a thread of its
// own redraws the progress line from them, so that a pass that sets its
// pixels itself, calling nothing back, shows how far it has come. Where the
// line is not shown it does nothing, and the engine counts nothing.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "cli/RenderProgress.h"
#include "engine/Engine.h"
#include "engine/PassProgress.h"

namespace cli {

class PassWatch {
 public:
  PassWatch(engine::Engine& engine, RenderProgress& progress);
  ~PassWatch();
  PassWatch(const PassWatch&) = delete;
  PassWatch& operator=(const PassWatch&) = delete;

 private:
  void Watch(std::stop_token stop);

  engine::Engine& engine_;
  RenderProgress& progress_;
  engine::PassProgress passes_;
  std::mutex lock_;
  std::condition_variable_any wake_;
  std::jthread thread_;  // last: it starts once the rest is made
};

}  // namespace cli
