/*
 * Checks the random generator's exact sequence, its upper bound, and that skipping ahead agrees
 * with drawing one by one.
 */
#include "runtime/Random.h"

#include <gtest/gtest.h>

namespace {

TEST(RandomTest, StepsTheCongruence) {
  rtl::RandomGenerator random;
  random.Seed(0);
  // The state steps first and is then divided by 2^32: from 0 it becomes 0 * 134775813 + 1 = 1,
  // and the next draw gives 134775814.
  EXPECT_EQ(random.Next(), 1.0 / 4294967296.0);
  EXPECT_EQ(random.State(), 1u);
  EXPECT_EQ(random.Next(), 134775814.0 / 4294967296.0);
  random.Seed(0xFFFFFFFFu);
  random.Next();
  // The unsigned product wraps modulo 2^32, as the generator's state does.
  EXPECT_EQ(random.State(), 0xFFFFFFFFu * 134775813u + 1u);
}

TEST(RandomTest, StaysInTheUnitInterval) {
  rtl::RandomGenerator random;
  // The state before 0xFFFFFFFF gives the largest value, still below 1.
  random.Seed(1298181734u);  // 1298181734 * 134775813 + 1 = 2^32 - 1 (mod 2^32)
  const double largest = random.Next();
  EXPECT_EQ(largest, 4294967295.0 / 4294967296.0);
  EXPECT_LT(largest, 1.0);
}

TEST(RandomTest, SkipEndsWhereTheDrawsEnd) {
  for (const std::uint64_t count : {0ull, 1ull, 2ull, 3ull, 1000ull, 65537ull, 1234567ull}) {
    rtl::RandomGenerator stepped, skipped;
    stepped.Seed(12345);
    skipped.Seed(12345);
    for (std::uint64_t i = 0; i < count; ++i) stepped.Next();
    skipped.Skip(count);
    EXPECT_EQ(skipped.State(), stepped.State()) << count;
  }
  // The period is 2^32: a full cycle comes back.
  rtl::RandomGenerator random;
  random.Seed(99);
  random.Skip(1ull << 32);
  EXPECT_EQ(random.State(), 99u);
}

}  // namespace
