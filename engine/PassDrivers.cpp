#include "engine/PassDrivers.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "engine/FastWalk.h"
#include "engine/TaskQueue.h"

namespace engine {

namespace {

// Each drawing thread's own mask of the raster, held as the raster holds its
// pixels: a byte each (1 where set), the first segment of each (the lowest
// kept), or a bit each; put onto the raster once the threads are done.
class ThreadMasks {
 public:
  ThreadMasks(const DirectRaster* fit, std::size_t threads) : fit_(fit) {
    if (fit == nullptr) return;
    const std::size_t pixels = std::size_t(fit->Width) * std::size_t(fit->Height);
    if (fit->Bits) words_.assign(threads, std::vector<std::uint64_t>(fit->BitWords * std::size_t(fit->Height), 0));
    else if (fit->Stamps) words_.assign(threads, std::vector<std::uint64_t>(pixels, UINT64_MAX));
    else bytes_.assign(threads, std::vector<std::uint8_t>(pixels, 0));
  }

  // The raster of one thread: the same fit, on its own mask.
  DirectRaster For(std::size_t thread) {
    DirectRaster r = *fit_;
    if (r.Bits) r.Bits = words_[thread].data();
    else if (r.Stamps) r.Stamps = words_[thread].data();
    else r.Pixels = bytes_[thread].data(), r.Value = 1;
    return r;
  }

  // Sets on the raster what any mask holds, a row at a time so that a stop
  // is noticed on a large canvas too (stop null: to the end).
  void Merge(const std::atomic<bool>* stop) const {
    const DirectRaster& fit = *fit_;
    const std::size_t width = fit.Bits ? fit.BitWords : std::size_t(fit.Width);
    for (std::size_t row = 0; row < std::size_t(fit.Height); ++row) {
      ThrowIfStopped(stop);
      const std::size_t from = row * width, to = from + width;
      if (fit.Bits) {
        for (const auto& mask : words_)
          for (std::size_t i = from; i < to; ++i) fit.Bits[i] |= mask[i];
      } else if (fit.Stamps) {
        for (const auto& mask : words_)
          for (std::size_t i = from; i < to; ++i) fit.Stamps[i] = std::min(fit.Stamps[i], mask[i]);
      } else {
        for (std::size_t i = from; i < to; ++i) {
          std::uint8_t any = 0;
          for (const auto& mask : bytes_) any |= mask[i];
          if (any) fit.Pixels[i] = fit.Value;
        }
      }
    }
  }
  bool Drawing() const { return fit_ != nullptr; }

 private:
  const DirectRaster* fit_;
  std::vector<std::vector<std::uint8_t>> bytes_;
  std::vector<std::vector<std::uint64_t>> words_;  // first segments or bits
};

// After the threads of a stopped drawing pass have ended: the canvas keeps
// what they drew, as a pass in order keeps its segments, then the silent error.
void ThrowIfStoppedKeepingMasks(const Engine& engine, DrawTarget& target, const ThreadMasks& masks) {
  if (engine.Stop == nullptr || !engine.Stop->load(std::memory_order_relaxed)) return;
  if (masks.Drawing()) {
    target.SetPenColor(engine.Settings.LineColor);
    masks.Merge(nullptr);
  }
  throw rtl::EAbort();
}

void MergeBox(FitBox& box, const FitBox& part) {
  box.MaxX = std::max(box.MaxX, part.MaxX);
  box.MaxY = std::max(box.MaxY, part.MaxY);
  box.MinX = std::min(box.MinX, part.MinX);
  box.MinY = std::min(box.MinY, part.MinY);
}

}  // namespace

// The engine's thread count, or one per processor this process may run on:
// its affinity mask (as taskset sets it), not every processor of the machine.
std::size_t ThreadCount(const Engine& engine) {
  unsigned cores = engine.Threads;
  if (cores == 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    cores =
        sched_getaffinity(0, sizeof set, &set) == 0 ? unsigned(CPU_COUNT(&set)) : std::thread::hardware_concurrency();
  }
  return std::min<std::size_t>(std::max(1u, cores), 64);
}

namespace {

// Runs work(0) .. work(count - 1) side by side on the memo's kept threads and
// this one; work(t) is thread t's share, with its own mask. Where fewer
// threads could start, shares run one after another.
template <typename Work>
void RunShares(FastState& fast, std::size_t count, Work& work) {
  fast.Pool(count).Run(count, [&](std::size_t share) { work(share); });
}

// Runs the main task and the queued ones on up to threads threads until the
// queue is empty; a task that throws marks the pass as failed, and the tasks
// queued after it are passed over.
template <typename RunTask>
void RunQueued(FastState& fast, TaskQueue<TaskStart>& queue, std::size_t threads, std::atomic<bool>& failed,
               RunTask& runTask) {
  auto work = [&](std::size_t thread) {
    // Share 0 is taken first: the main walk starts before anyone waits for tasks.
    if (thread == 0) {
      try {
        runTask(TaskStart{}, true, 0);
      } catch (...) {
        failed = true;
      }
      queue.Done();
    }
    TaskStart task{};
    while (queue.Pop(task)) {
      try {
        if (!failed) runTask(task, false, thread);
      } catch (...) {
        failed = true;
      }
      queue.Done();
    }
  };
  queue.Starting();  // the main walk counts as running until it ends
  RunShares(fast, threads, work);
}

}  // namespace

// The measuring pass on several threads: large groups become tasks of their
// own. Every task records its checkpoints for the drawing pass. False when
// some task could not go on exactly (the caller then measures in order).
bool MeasureInParallel(Engine& engine, DrawTarget& target, FastState& fast, std::int32_t depth, std::int32_t id,
                       std::size_t threads, PassCounts& counts) {
  TaskQueue<TaskStart> queue;
  std::mutex recordsLock;
  std::vector<TaskRecord> records;
  std::vector<FitBox> boxes;
  std::atomic<bool> failed{false};
  auto runTask = [&](const TaskStart& start, bool main, std::size_t) {
    WalkStart from = main ? PassStart(engine, fast.Memo, depth, id) : GroupStart(engine, start);
    from.TakeCheckpoints = true;
    from.Groups = Spawn::Enqueue;
    from.Queue = &queue;
    FastWalk<WalkMode::Measure> walk(engine, target, fast, false, true, std::move(from));
    if (walk.Run() != Outcome::Finished) throw ChunkAbort();
    TaskRecord record{std::move(walk.Checkpoints), walk.Moves, walk.Segments, main, walk.X, walk.Y, walk.Id};
    std::lock_guard<std::mutex> lock(recordsLock);
    records.push_back(std::move(record));
    boxes.push_back(walk.Box);
  };
  RunQueued(fast, queue, threads, failed, runTask);
  ThrowIfStopped(engine.Stop);  // a stopped worker gives up like a failed one
  if (failed) return false;
  FitBox box = engine.Box;
  counts = {};
  const TaskRecord* main = nullptr;
  for (std::size_t i = 0; i < records.size(); ++i) {
    MergeBox(box, boxes[i]);
    counts.Moves += records[i].Moves;
    counts.Segments += records[i].Segments;
    if (records[i].Main) main = &records[i];
  }
  engine.Box = box;
  engine.Turtle = {main->EndX, main->EndY, fast.Memo.Headings().Value(main->EndId), fast.Memo.StepTable()[0]};
  engine.Random.Skip(2 * counts.Moves);
  fast.Measured.Tasks = std::move(records);
  fast.Measured.Spawned = true;
  fast.Measured.CheckpointsValid = true;
  return true;
}

// A pass in tasks on several threads: large groups become tasks, each with
// its own box and, drawing, its own mask. With noise each walks the tapes in
// order with its random numbers skipped ahead by the moves before it; without,
// each passes over whole expansions with its thread's walker. False when some
// task could not go on exactly (the caller then runs the pass in order).
template <WalkMode M>
bool TasksInParallel(Engine& engine, DrawTarget& target, FastState& fast, std::int32_t depth, std::int32_t id,
                     const DirectRaster* fit, std::size_t threads, bool noisy, PassCounts& counts) {
  TaskQueue<TaskStart> queue;
  ThreadMasks masks(fit, threads);
  std::mutex resultLock;
  FitBox box = engine.Box;
  PassCounts sum;
  TaskStart end{};
  std::atomic<bool> failed{false};
  if (!noisy) fast.MakeAxisWalkers(threads);
  auto runTask = [&](const TaskStart& start, bool main, std::size_t thread) {
    WalkStart from = main ? PassStart(engine, fast.Memo, depth, id) : GroupStart(engine, start);
    from.Noisy = noisy;
    if (!noisy) from.Axes = &fast.AxisWalkerOf(thread);
    if (fit) from.Raster = masks.For(thread);
    from.Groups = Spawn::Enqueue;
    from.Queue = &queue;
    FastWalk<M> walk(engine, target, fast, false, true, std::move(from));
    if (walk.Run() != Outcome::Finished) throw ChunkAbort();
    std::lock_guard<std::mutex> lock(resultLock);
    sum.Moves += walk.Moves;
    sum.Segments += walk.Segments;
    MergeBox(box, walk.Box);
    if (main) end = {{}, walk.X, walk.Y, walk.Id, walk.Random};
  };
  RunQueued(fast, queue, threads, failed, runTask);
  ThrowIfStoppedKeepingMasks(engine, target, masks);  // a stopped worker gives up like a failed one
  if (failed) return false;
  if constexpr (M == WalkMode::Measure) engine.Box = box;
  if (fit) {
    if (sum.Segments > 0) target.SetPenColor(engine.Settings.LineColor);
    masks.Merge(engine.Stop);
  }
  engine.Turtle = {end.X, end.Y, fast.Memo.Headings().Value(end.Id), fast.Memo.StepTable()[0]};
  if (noisy) engine.Random = end.Random;
  else engine.Random.Skip(2 * sum.Moves);
  counts = sum;
  return true;
}

bool TasksInParallel(Engine& engine, DrawTarget& target, FastState& fast, std::int32_t depth, std::int32_t id,
                     bool measureOnly, const DirectRaster* fit, std::size_t threads, bool noisy, PassCounts& counts) {
  return measureOnly
             ? TasksInParallel<WalkMode::Measure>(engine, target, fast, depth, id, nullptr, threads, noisy, counts)
             : TasksInParallel<WalkMode::Direct>(engine, target, fast, depth, id, fit, threads, noisy, counts);
}

namespace {

// The drawing pass of mode 0 on several threads, from the measuring pass's
// checkpoints; each thread sets pixels (or, M Stamp, the first segments) in its
// own mask. False when it could not finish exactly (the caller then draws in order).
template <WalkMode M>
bool DrawInParallel(Engine& engine, DrawTarget& target, FastState& fast, const DirectRaster& fit, std::size_t threads,
                    bool expansions, PassCounts& counts) {
  struct Chunk {
    const TaskRecord* Task;
    std::size_t Index;
  };
  std::vector<Chunk> chunks;
  for (const TaskRecord& task : fast.Measured.Tasks)
    for (std::size_t k = 0; k < task.Checkpoints.size(); ++k) chunks.push_back({&task, k});
  ThreadMasks masks(&fit, threads);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  const Spawn groups = fast.Measured.Spawned ? Spawn::Skip : Spawn::Walk;
  struct End {
    double X, Y;
    std::int32_t Id;
  };
  End last{};
  if (expansions) fast.MakeAxisWalkers(threads);  // made before the threads start
  auto work = [&](std::size_t thread) {
    try {
      for (std::size_t c = next++; c < chunks.size() && !failed; c = next++) {
        const TaskRecord& task = *chunks[c].Task;
        const std::size_t k = chunks[c].Index;
        const bool final = k + 1 == task.Checkpoints.size();
        const Checkpoint& from = task.Checkpoints[k];
        WalkStart start = CheckpointStart(from, final ? UINT64_MAX : task.Checkpoints[k + 1].Moves);
        start.Groups = groups;
        start.Raster = masks.For(thread);
        if (expansions) start.Axes = &fast.AxisWalkerOf(thread);
        FastWalk<M> walk(engine, target, fast, false, expansions, std::move(start));
        const Outcome outcome = walk.Run();
        const std::uint64_t segments = final ? task.Segments : task.Checkpoints[k + 1].Segments;
        if (outcome != (final ? Outcome::Finished : Outcome::Stopped) || walk.Segments != segments) failed = true;
        if (final && task.Main) last = {walk.X, walk.Y, walk.Id};
      }
    } catch (...) {
      failed = true;
    }
  };
  RunShares(fast, threads, work);
  ThrowIfStoppedKeepingMasks(engine, target, masks);  // a stopped worker gives up like a failed one
  if (failed) return false;
  counts = {};
  for (const TaskRecord& task : fast.Measured.Tasks) {
    counts.Moves += task.Moves;
    counts.Segments += task.Segments;
  }
  if (counts.Segments > 0) target.SetPenColor(engine.Settings.LineColor);
  masks.Merge(engine.Stop);
  engine.Turtle = {last.X, last.Y, fast.Memo.Headings().Value(last.Id), fast.Memo.StepTable()[0]};
  engine.Random.Skip(2 * counts.Moves);
  return true;
}

}  // namespace

bool DrawInParallel(Engine& engine, DrawTarget& target, FastState& fast, const DirectRaster& fit, std::size_t threads,
                    bool expansions, PassCounts& counts) {
  return fit.Stamps ? DrawInParallel<WalkMode::Stamp>(engine, target, fast, fit, threads, expansions, counts)
                    : DrawInParallel<WalkMode::Direct>(engine, target, fast, fit, threads, expansions, counts);
}

}  // namespace engine
