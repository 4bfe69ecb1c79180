// The integer model of a move inside one binade against the extended add it
// stands for, at random mantissas with the given last bit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "engine/ExpansionSummaries.h"

namespace {

double WithMantissa(std::uint32_t code, std::int64_t mantissa) {
  return std::bit_cast<double>(std::uint64_t(code) << 52 | std::uint64_t(mantissa - engine::Binade::Lead));
}

TEST(StepIncrementTest, EqualsTheExtendedAddAnywhereInTheBinade) {
  struct Case {
    double Coordinate;  // picks the binade
    long double Step;   // in units of the binade's last place
  };
  const Case
      cases
          [] =
              {
                  {1.5, 0.5L},        {1.5, -0.5L},     {1.5, 0.5L + 0x1p-20L}, {1.5, 1.5L},
                  {1.5, 2.5L},        {-3.0, 0.5L},     {-3.0, -0.5L},          {-3.0, 1e9L},
                  {1e-300, 7.25L},    {6e300, -0.499L}, {1.5, 0x1p-12L},  // below the extended grid: rounds to nothing
                                                                          // or to a tie
                  {1.5, 3.0L / 4096},
              };
  std::mt19937_64 rng(20261224);
  for (const Case& c : cases) {
    engine::Binade b;
    ASSERT_TRUE(engine::Binade::Of(c.Coordinate, b));
    const long double ulp = std::ldexp(1.0L, int(b.Code & 0x7ff) - 1075);
    const long double step = (b.Negative() ? -c.Step : c.Step) * ulp;
    for (const unsigned bit : {0u, 1u}) {
      std::int64_t increment = 0;
      ASSERT_TRUE(engine::StepIncrement(step, b.Code, bit, increment)) << c.Step;
      for (int i = 0; i < 2000; ++i) {
        std::int64_t m =
            engine::Binade::Low + std::int64_t(rng() % std::uint64_t(engine::Binade::High - engine::Binade::Low));
        m = (m & ~std::int64_t(1)) | bit;
        if (m + increment < engine::Binade::Low || m + increment > engine::Binade::High) continue;
        const double x = WithMantissa(b.Code, m);
        const double sum = static_cast<double>(x + step);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(sum), std::bit_cast<std::uint64_t>(WithMantissa(b.Code, m + increment)))
            << "step " << double(c.Step) << " last bit " << bit << " mantissa " << m;
      }
    }
  }
}

}  // namespace
