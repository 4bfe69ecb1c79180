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

namespace {

// An effect keeps its offset, drawn range and exit heading exactly, and its
// range over every vertex rounded outward only, from the smallest offsets to
// those just inside Escaped.
TEST(AxisEffectTest, KeepsWhatItPacks) {
  constexpr std::int64_t e = engine::AxisEffect::Escaped;
  constexpr auto maxId = std::int32_t(engine::AxisEffect::MaxIds - 1);
  struct Case {
    std::int64_t Offset, Lo, Hi, DrawLo, DrawHi;
    std::int32_t ExitId;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0},
      {1, 0, 1, 0, 1, maxId},
      {-5, -7, 3, -7, 3, 17},
      {e - 2, -(e - 1), e - 1, -(e - 1), e - 1, maxId},
      {-(e - 1), -(e - 1), 0, 1, 0, 1},  // draws nothing
      {123456789012345, -(std::int64_t(1) << 40), std::int64_t(1) << 47, -3, std::int64_t(1) << 46, 4242},
  };
  for (const Case& c : cases) {
    const engine::AxisEffect effect(c.Offset, c.Lo, c.Hi, c.DrawLo, c.DrawHi, c.ExitId);
    EXPECT_TRUE(effect.Usable());
    EXPECT_EQ(effect.Offset(), c.Offset);
    EXPECT_EQ(effect.ExitId(), c.ExitId);
    EXPECT_EQ(effect.Draws(), c.DrawLo <= c.DrawHi);
    if (effect.Draws()) {
      EXPECT_EQ(effect.DrawLo(), c.DrawLo);
      EXPECT_EQ(effect.DrawHi(), c.DrawHi);
    }
    EXPECT_LE(effect.Lo(), c.Lo);
    EXPECT_GE(effect.Hi(), c.Hi);
    // Rounded to less than a millionth of a binade.
    EXPECT_LT(c.Lo - effect.Lo(), engine::Binade::Lead >> 20);
    EXPECT_LT(effect.Hi() - c.Hi, engine::Binade::Lead >> 20);
  }
  EXPECT_FALSE(engine::AxisEffect().Usable());
}

}  // namespace
