// What the fast walk keeps for one figure from pass to pass, over the memo
// of its tables and tapes: the store of expansion effects, each thread's
// walker of one axis, the kept threads, and what the last measuring pass
// left for the drawing pass. Walking and choosing are not done here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/AxisWalker.h"
#include "engine/Engine.h"
#include "engine/ExpansionSummaries.h"
#include "engine/FastMemo.h"
#include "engine/Walker.h"
#include "engine/WorkerPool.h"

namespace engine {

struct Checkpoint {
  FrameStack Frames;
  double X, Y;
  std::int32_t Id;
  std::uint64_t Moves, Segments;
};

// One walk of a parallel measuring pass: the top call, or a group on its own.
struct TaskRecord {
  std::vector<Checkpoint> Checkpoints;
  std::uint64_t Moves = 0, Segments = 0;
  bool Main = false;
  double EndX = 0, EndY = 0;
  std::int32_t EndId = 0;
};

// What the last complete measuring pass left for the drawing pass: where to
// split it over threads. Written by the measuring pass only.
struct MeasuredPass {
  std::vector<TaskRecord> Tasks;  // checkpoints of the last complete measuring pass
  bool CheckpointsValid = false;
  bool Spawned = false;  // whether that pass split off large groups
  double SpawnMoves = MinSpawnMoves;
  std::uint64_t CheckpointSpacing = MaxCheckpointSpacing;
};

class FastState {
 public:
  FastState(const Engine& engine, std::string_view text, std::int32_t depth)
      : Memo(engine, text, depth), Effects(Memo, Memo.Lock(), MaxSummaries) {}

  FastMemo Memo;
  ExpansionSummaries Effects;  // over Memo, under its lock
  MeasuredPass Measured;

  // The walker of one axis for a thread of the pass (0: the engine's own),
  // over the one store of effects; kept from pass to pass. Made before
  // threads start: MakeAxisWalkers(n) makes n of them.
  AxisWalker& AxisWalkerOf(std::size_t thread) { return *axisWalkers_[thread]; }
  void MakeAxisWalkers(std::size_t count) {
    while (axisWalkers_.size() < count) axisWalkers_.push_back(std::make_unique<AxisWalker>(Memo, Effects, count));
  }
  // The walker of thread, made where it is the only thread.
  AxisWalker& AxesOf(std::size_t thread) {
    MakeAxisWalkers(thread + 1);
    return AxisWalkerOf(thread);
  }

  // Forgets every heading, tape, effect and checkpoint (FastMemo::ForgetHeadings).
  void ForgetHeadings() {
    Memo.ForgetHeadings();
    Effects.Forget();
    for (const auto& walker : axisWalkers_) walker->Forget();
    Measured.CheckpointsValid = false;
    Measured.Tasks.clear();
  }

  // Threads kept for noisy passes in order, made on first use with that many.
  WorkerPool& Pool(std::size_t threads) {
    if (!pool_ || pool_->Threads() != threads) pool_ = std::make_unique<WorkerPool>(threads - 1);
    return *pool_;
  }

 private:
  std::vector<std::unique_ptr<AxisWalker>> axisWalkers_;
  std::unique_ptr<WorkerPool> pool_;
};

}  // namespace engine
