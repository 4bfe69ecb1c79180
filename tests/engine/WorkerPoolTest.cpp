// The kept threads run every part of a job once, one job after another, and
// hand back what a part threw.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "engine/WorkerPool.h"

namespace {

TEST(WorkerPoolTest, RunsEveryPartOnceJobAfterJob) {
  for (const std::size_t helpers : {0u, 1u, 3u}) {
    engine::WorkerPool pool(helpers);
    for (const std::size_t parts : {1u, 2u, 7u, 64u}) {
      for (int job = 0; job < 200; ++job) {
        std::vector<std::atomic<int>> runs(parts);
        pool.Run(parts, [&](std::size_t part) { ++runs[part]; });
        for (std::size_t part = 0; part < parts; ++part)
          ASSERT_EQ(runs[part], 1) << "helpers " << helpers << ", parts " << parts << ", part " << part;
      }
    }
  }
}

TEST(WorkerPoolTest, AThrowingPartReachesTheCallerAfterTheOthersRan) {
  engine::WorkerPool pool(3);
  std::atomic<int> ran{0};
  EXPECT_THROW(pool.Run(16,
                        [&](std::size_t part) {
                          ++ran;
                          if (part == 5) throw std::runtime_error("part 5");
                        }),
               std::runtime_error);
  EXPECT_EQ(ran, 16);
  // The pool goes on serving.
  pool.Run(4, [&](std::size_t) { ++ran; });
  EXPECT_EQ(ran, 20);
}

}  // namespace
