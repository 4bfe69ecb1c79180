#include "engine/PixelAxis.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "runtime/Random.h"

namespace {

// The pixel of a column as the drawing pass defines it, in extended precision.
std::int32_t Formula(long double scale, double origin, long double offset, double u) {
  return engine::PixelOf(scale * (static_cast<long double>(u) - origin) + offset);
}

struct AxisCase {
  const char* Name;
  long double Scale;
  double Origin;
  long double Offset;
  double From, To;
  bool Tabulated;
};

class PixelAxisTest : public testing::TestWithParam<AxisCase> {};

// Every pixel's threshold and its neighbouring doubles, random points inside,
// the ends and points outside give the formula's pixel exactly.
TEST_P(PixelAxisTest, AgreesWithTheFormulaAtEveryThreshold) {
  const AxisCase& c = GetParam();
  const engine::PixelAxis axis(c.Scale, c.Origin, c.Offset, c.From, c.To);
  EXPECT_EQ(axis.Tabulated(), c.Tabulated);
  std::vector<double> points = {
      c.From, c.To, std::nextafter(c.From, -1e300), std::nextafter(c.To, 1e300), c.From - 1, c.To + 1, -0.0, 0.0};
  const engine::PixelLookup& lookup = axis.Lookup();
  if (axis.Tabulated()) {
    for (std::int32_t i = 1; i <= lookup.Last; ++i) {
      const double t = lookup.Thresholds[i];
      points.push_back(t);
      points.push_back(std::nextafter(t, -1e300));
      points.push_back(std::nextafter(t, 1e300));
      // The threshold is the first double that reaches its pixel (or passes
      // it, where one step of u skips pixels).
      EXPECT_GE(Formula(c.Scale, c.Origin, c.Offset, t), lookup.First + i) << t;
      EXPECT_LT(Formula(c.Scale, c.Origin, c.Offset, std::nextafter(t, -1e300)), lookup.First + i) << t;
    }
  }
  rtl::RandomGenerator random;
  random.Seed(7);
  for (int i = 0; i < 2000; ++i) points.push_back(c.From + (c.To - c.From) * random.Next());
  for (const double u : points) {
    const std::int32_t pixel = Formula(c.Scale, c.Origin, c.Offset, u);
    EXPECT_EQ(axis(u), pixel) << u;
    // Searched from any pixel, near or far, inside the range or not.
    for (const std::int32_t from : {pixel - 2, pixel, pixel + 1, lookup.First - 5, lookup.First + lookup.Last + 5})
      EXPECT_EQ(lookup.Near(u, from), pixel) << u << " from " << from;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PixelAxisTest,
    testing::Values(
        // Columns of a box 0 .. 760: halves at odd columns go to the even one.
        AxisCase{"HalvesToEven", 0.5L, 0, 10, 0, 760, true},
        AxisCase{"Columns", 380.0L / 2.6180339887498949, -1.3090169943749475, 10, -1.3090169943749475,
                 1.3090169943749475, true},
        // A row: u = -y over -MaxY .. -MinY, offset at the bottom of the square.
        AxisCase{"Rows", 380.0L / 3.0776835371752536, 0.95105651629515353, 390, -2.1266270208801, 0.95105651629515353,
                 true},
        // A box far from the origin: each pixel spans few doubles.
        AxisCase{"FarFromOrigin", 380.0L / 3e-9, 1e6, 10, 1e6, 1e6 + 3e-9, true},
        // A scale so large that one double step crosses many pixels.
        AxisCase{"PixelsSkipped", 0x3p52L, 1.0, 10, 1.0, std::nextafter(std::nextafter(1.0, 2.0), 2.0), true},
        AxisCase{"EmptyRange", 190.0L, 0, 10, 1, 0, false}, AxisCase{"TooManyPixels", 1e9L, 0, 10, 0, 1, false},
        AxisCase{"BeyondThePixelRange", 1e12L, 0, 10, 0, 1e3, false}),
    [](const testing::TestParamInfo<AxisCase>& info) { return info.param.Name; });

}  // namespace
