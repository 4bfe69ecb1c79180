// The engine's one state: the three records, the rule table and the random
// generator. The routines that work on it live in Turtle, Plot and DrawCommand.
#pragma once

#include <atomic>
#include <memory>

#include "engine/PassProgress.h"
#include "engine/RuleTable.h"
#include "engine/State.h"
#include "runtime/Random.h"

namespace engine {

// What the fast walk keeps for a figure from pass to pass (tapes, headings,
// effects, threads, checkpoints of the measuring pass). Opaque here.
class FastState;

struct Engine {
  TurtleState Turtle;
  DrawSettings Settings;
  FitBox Box;
  RuleTable Rules;
  rtl::RandomGenerator Random;
  std::shared_ptr<FastState> Fast;
  unsigned Threads = 0;  // threads a pass may use; 0: one per processor the affinity mask allows
  // Set by another thread to stop a running pass: every pass looks at it often
  // enough to end within a few milliseconds, then throws rtl::EAbort.
  const std::atomic<bool>* Stop = nullptr;
  // Where a pass tells how many of its moves it made (none: nowhere).
  PassProgress* Progress = nullptr;
};

// The one instance both programs use; tests make their own.
Engine& TheEngine();

}  // namespace engine
