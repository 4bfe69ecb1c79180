/*
 * Checks how a segment in turtle units lands on pixels: the larger side of the box is stretched
 * over a square of 380 pixels with a margin of 10, and rows grow downwards. The tests set the box
 * by hand, call PlotSegment on a recording target and compare the lines, pens and repaints, or the
 * error raised. Further cases feed PixelOf directly to pin down its rounding, its wrap to 32 bits
 * and the range it refuses.
 */
#include "engine/Plot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "runtime/Errors.h"

namespace {

using enginetest::Line;

struct PlotCase {
  const char* Name;
  engine::FitBox Box;  // MaxX, MinX, MaxY, MinY
  double X1, Y1, X2, Y2;
  Line Pixels;
};

class PlotTest : public testing::TestWithParam<PlotCase> {};

TEST_P(PlotTest, MapsBothEndsIntoTheSquare) {
  const PlotCase& c = GetParam();
  engine::Engine e;
  e.Box = c.Box;
  e.Settings.LineColor = rtl::clRed;
  enginetest::RecordingTarget target;
  engine::PlotSegment(e, target, c.X1, c.Y1, c.X2, c.Y2);
  ASSERT_EQ(target.Lines.size(), 1u);
  EXPECT_EQ(target.Lines[0], c.Pixels);
  EXPECT_EQ(target.Pens, std::vector<rtl::TColor>{rtl::clRed});
}

// WiderThanTall scales by 380 / 2 = 190, so y = 1 lies at row 390 - 190 = 200. HalvesGoToEven
// scales by 0.5, which puts the ends at columns 10.5 and 11.5. FarOutsideWrapsTo32Bits reaches 6e7
// * 380 + 10 = 22800000010, and taking off five times 2^32 leaves 1325163530.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlotTest,
    testing::Values(PlotCase{"WiderThanTall", {2, 0, 1, 0}, 0, 0, 2, 1, {10, 390, 390, 200}},
                    PlotCase{"Middle", {2, 0, 1, 0}, 1, 0.5, 1, 0.5, {200, 295, 200, 295}},
                    PlotCase{"SquareUsesHeight", {1, 0, 1, 0}, 0, 0, 1, 1, {10, 390, 390, 10}},
                    PlotCase{"HalvesGoToEven", {760, 0, 0, 0}, 1, 0, 3, 0, {10, 390, 12, 390}},
                    PlotCase{"VerticalLineAtColumnTen", {5, 5, 4, -4}, 5, -4, 5, 4, {10, 390, 10, 10}},
                    PlotCase{"HorizontalLineAtRow390", {4, -4, 7, 7}, -4, 7, 4, 7, {10, 390, 390, 390}},
                    PlotCase{"FarOutsideWrapsTo32Bits", {1, 0, 1, 0}, 0, 0, 6e7, 0, {10, 390, 1325163530, 390}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(PlotTest, RepaintsOncePerSegmentInModeOneOnly) {
  for (const int mode : {0, 1, 2}) {
    engine::Engine e;
    e.Box = {1, 0, 1, 0};
    e.Settings.DrawMode = mode;
    enginetest::RecordingTarget target;
    engine::PlotSegment(e, target, 0, 0, 1, 1);
    engine::PlotSegment(e, target, 0.5, 0.5, 0.5, 0.5);  // one pixel: still a polyline
    EXPECT_EQ(target.Lines.size(), 2u);
    EXPECT_EQ(target.Repaints, mode == 1 ? 2 : 0) << "mode " << mode;
  }
}

TEST(PlotTest, ZeroSizeDividesByZero) {
  engine::Engine e;
  e.Box = {3, 3, 2, 2};
  enginetest::RecordingTarget target;
  try {
    engine::PlotSegment(e, target, 3, 2, 3, 2);
    FAIL();
  } catch (const rtl::EZeroDivide& error) {
    EXPECT_EQ(error.Message(), "0 による浮動小数点数除算");
  }
  // The error has to come before the target receives a line.
  EXPECT_TRUE(target.Lines.empty());
}

TEST(PlotTest, ExtentBeyondTheDoubleRangeOverflows) {
  engine::Engine e;
  // Both edges fit a double, but the width of 2e308 does not: the limit is about 1.8e308.
  e.Box = {1e308, -1e308, 0, 0};
  enginetest::RecordingTarget target;
  EXPECT_THROW(engine::PlotSegment(e, target, 0, 0, 1, 0), rtl::EOverflow);
}

TEST(PlotTest, PixelsBeyondTheIntegerRangeAreInvalid) {
  engine::Engine e;
  e.Box = {5e-324, 0, 0, 0};  // scale 380 / 5e-324, far beyond 64 bits
  enginetest::RecordingTarget target;
  try {
    engine::PlotSegment(e, target, 0, 0, 1, 0);
    FAIL();
  } catch (const rtl::EInvalidOp& error) {
    EXPECT_EQ(error.Message(), "不正な浮動小数点数演算命令");
  }
  EXPECT_TRUE(target.Lines.empty());
}

struct PixelCase {
  long double Value;
  std::int32_t Pixel;
};

class PixelOfTest : public testing::TestWithParam<PixelCase> {};

TEST_P(PixelOfTest, RoundsHalfToEvenAndKeepsTheLow32Bits) {
  EXPECT_EQ(engine::PixelOf(GetParam().Value), GetParam().Pixel);
}

// 2^32 + 7 keeps its low bits, 7, while 2^31 turns into the lowest 32-bit value. -2^63 is still
// accepted, and its low 32 bits are 0.
INSTANTIATE_TEST_SUITE_P(Cases, PixelOfTest,
                         testing::Values(PixelCase{10.5L, 10}, PixelCase{11.5L, 12}, PixelCase{-0.5L, 0},
                                         PixelCase{-1.5L, -2}, PixelCase{2.4999L, 2}, PixelCase{4294967296.0L + 7, 7},
                                         PixelCase{2147483648.0L, -2147483647 - 1},
                                         PixelCase{-9223372036854775808.0L, 0}));

TEST(PixelOfTest, BeyondSixtyFourBitsIsInvalid) {
  // The range is half open: 2^63 itself is refused, while on the negative side the first double
  // below -2^63 is.
  EXPECT_THROW(engine::PixelOf(9223372036854775808.0L), rtl::EInvalidOp);
  EXPECT_THROW(engine::PixelOf(-9223372036854777856.0L), rtl::EInvalidOp);
}

}  // namespace
