// The passes on several threads: measuring with large groups as tasks,
// drawing from the measuring pass's checkpoints, and passes in tasks (with
// noise, or passing over whole expansions).
// Each returns false where it cannot finish exactly; choosing them is PassPlan's
// job. They run on the memo's kept threads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/DrawTarget.h"
#include "engine/Engine.h"
#include "engine/FastState.h"
#include "engine/Turtle.h"
#include "engine/Walker.h"

namespace engine {

// The engine's thread count, or one per processor this process may run on.
std::size_t ThreadCount(const Engine& engine);

bool MeasureInParallel(Engine& engine, DrawTarget& target, FastState& fast, std::int32_t depth, std::int32_t id,
                       std::size_t threads, PassCounts& counts);
// expansions: each chunk passes over whole expansions (its walks then build
// tapes and effects under the memo's lock).
bool DrawInParallel(Engine& engine, DrawTarget& target, FastState& fast, const DirectRaster& fit, std::size_t threads,
                    bool expansions, PassCounts& counts);
bool TasksInParallel(Engine& engine, DrawTarget& target, FastState& fast, std::int32_t depth, std::int32_t id,
                     bool measureOnly, const DirectRaster* fit, std::size_t threads, bool noisy, PassCounts& counts);

}  // namespace engine
