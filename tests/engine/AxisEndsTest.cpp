// The walk ends a thread keeps: found only for the very expansion and start
// value they were put for, while the table grows up to its bound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/AxisEnds.h"

namespace {

engine::AxisEnd EndOf(std::uint64_t expansion, double start) {
  return {start + double(expansion), start - 1, start + 1, std::int32_t(expansion % 1000), expansion % 3 != 0};
}

TEST(AxisEndsTest, FindsOnlyWhatWasPutForThatStart) {
  for (const int maxBits : {10, 13}) {
    engine::AxisEnds ends(maxBits);
    const int count = 40 << maxBits;  // enough to grow to the bound and overwrite there
    for (int i = 0; i < count; ++i) {
      const std::uint64_t expansion = 1 + std::uint64_t(i % 97);
      const double start = std::ldexp(1.0 + i, -20);
      ends.Put(expansion, start, EndOf(expansion, start), std::uint16_t(i % 7));
      engine::AxisEnd found;
      ASSERT_TRUE(ends.Find(expansion, start, found)) << i;  // just put
      EXPECT_EQ(found.Value, EndOf(expansion, start).Value);
      // The same start of another expansion, and the next value of this one, were never put.
      EXPECT_FALSE(ends.Find(expansion + 100, start, found));
      EXPECT_FALSE(ends.Find(expansion, std::nextafter(start, 2.0), found));
    }
    for (int i = 0; i < count; i += 13) {
      const std::uint64_t expansion = 1 + std::uint64_t(i % 97);
      const double start = std::ldexp(1.0 + i, -20);
      engine::AxisEnd found;
      if (!ends.Find(expansion, start, found)) continue;  // replaced since
      const engine::AxisEnd put = EndOf(expansion, start);
      EXPECT_EQ(found.Value, put.Value);
      EXPECT_EQ(found.DrawMin, put.DrawMin);
      EXPECT_EQ(found.DrawMax, put.DrawMax);
      EXPECT_EQ(found.ExitId, put.ExitId);
      EXPECT_EQ(found.Drew, put.Drew);
    }
  }
}

}  // namespace
