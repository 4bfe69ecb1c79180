/*
 * Draws on small canvases and compares the result with hand-worked pixels, so a stray pixel fails
 * a test as surely as a missing one. Marked turns a canvas into the set of its non-white
 * coordinates; the point and line tests rest on it and on a canvas starting out white. The
 * rectangle tests read colours back pixel by pixel instead. Shapes that run far off the canvas
 * check both the clipping and the integer arithmetic behind it.
 */
#include "runtime/Bitmap8.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <utility>
#include <vector>

namespace {

using Pixels = std::set<std::pair<int, int>>;

// Compares palette indices, not colours; this works because the palette's 256 entries are
// distinct, so white has a single index.
Pixels Marked(const rtl::Bitmap8& bitmap) {
  Pixels pixels;
  const std::uint8_t white = rtl::Bitmap8::NearestIndex(rtl::clWhite);
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      if (bitmap.IndexAt(x, y) != white) pixels.insert({x, y});
  return pixels;
}

TEST(Bitmap8Test, PaletteHoldsTheCubeAndDrawsNearest) {
  const auto& palette = rtl::Bitmap8::Palette();
  EXPECT_EQ(std::set<rtl::TColor>(palette.begin(), palette.end()).size(), 256u);
  for (const rtl::TColor exact :
       {rtl::clWhite, rtl::clBlack, rtl::clRed, rtl::clBlue, rtl::clAqua, rtl::RGBColor(51, 102, 153)})
    EXPECT_EQ(palette[rtl::Bitmap8::NearestIndex(exact)], exact);
  EXPECT_EQ(palette[rtl::Bitmap8::NearestIndex(rtl::RGBColor(250, 3, 2))], rtl::clRed);
  EXPECT_EQ(palette[rtl::Bitmap8::NearestIndex(rtl::RGBColor(127, 129, 128))], rtl::clGray);
}

TEST(Bitmap8Test, StartsWhiteAndSetsPixelsInside) {
  rtl::Bitmap8 bitmap(5, 4);
  EXPECT_TRUE(Marked(bitmap).empty());
  bitmap.SetPixel(4, 3, rtl::clRed);
  // On a 5 by 4 canvas x runs from 0 to 4 and y from 0 to 3, so these three calls must leave no
  // mark, not even a wrapped one in a neighbouring row.
  bitmap.SetPixel(-1, 0, rtl::clRed);
  bitmap.SetPixel(5, 0, rtl::clRed);
  bitmap.SetPixel(0, 4, rtl::clRed);
  EXPECT_EQ(Marked(bitmap), (Pixels{{4, 3}}));
  EXPECT_EQ(bitmap.ColorAt(4, 3), rtl::clRed);
}

TEST(Bitmap8Test, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
  rtl::Bitmap8 bitmap(6, 6);
  bitmap.SetPenColor(rtl::clBlack);
  bitmap.SetBrushColor(rtl::clRed);
  bitmap.Rectangle(1, 1, 5, 4);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      // Right and bottom are exclusive: (1, 1, 5, 4) covers x 1 to 4 and y 1 to 3, which leaves
      // only (2, 2) and (3, 2) for the brush.
      const bool inside = x >= 1 && x < 5 && y >= 1 && y < 4;
      const bool edge = inside && (x == 1 || x == 4 || y == 1 || y == 3);
      EXPECT_EQ(bitmap.ColorAt(x, y), edge ? rtl::clBlack : inside ? rtl::clRed : rtl::clWhite) << x << "," << y;
    }
}

TEST(Bitmap8Test, RectangleAcrossTheWholeIntegerRangeFillsTheCanvasBetweenItsEdges) {
  rtl::Bitmap8 bitmap(4, 4);
  bitmap.SetPenColor(rtl::clBlack);
  bitmap.SetBrushColor(rtl::clRed);
  // The width, INT_MAX - INT_MIN, does not fit in an int. Rows 1 and 2 are the top and bottom
  // edges, so no red shows.
  bitmap.Rectangle(INT_MIN, 1, INT_MAX, 3);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(bitmap.ColorAt(x, 0), rtl::clWhite) << x;
    EXPECT_EQ(bitmap.ColorAt(x, 1), rtl::clBlack) << x;
    EXPECT_EQ(bitmap.ColorAt(x, 2), rtl::clBlack) << x;
  }
  bitmap.Rectangle(0, INT_MIN, 4, INT_MAX);
  EXPECT_EQ(bitmap.ColorAt(0, 2), rtl::clBlack);
  EXPECT_EQ(bitmap.ColorAt(1, 2), rtl::clRed);
}

struct LineCase {
  int x1, y1, x2, y2;
  Pixels pixels;
};

class PolylineTest : public testing::TestWithParam<LineCase> {};

TEST_P(PolylineTest, SetsPixelsUpToButNotIncludingTheLastPoint) {
  const LineCase& c = GetParam();
  rtl::Bitmap8 bitmap(8, 6);
  bitmap.SetPenColor(rtl::clBlue);
  bitmap.Polyline(c.x1, c.y1, c.x2, c.y2);
  EXPECT_EQ(Marked(bitmap), c.pixels);
}

// A half is rounded the way the line travels: from (0, 0) to (4, 2) the 0.5 at x = 1 becomes 1,
// but on the way back it becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, PolylineTest,
    testing::Values(LineCase{2, 2, 2, 2, {}}, LineCase{1, 1, 2, 1, {{1, 1}}},
                    LineCase{0, 0, 4, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
                    LineCase{4, 0, 0, 0, {{4, 0}, {3, 0}, {2, 0}, {1, 0}}},
                    LineCase{0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}}, LineCase{0, 5, 0, 2, {{0, 5}, {0, 4}, {0, 3}}},
                    LineCase{0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
                    LineCase{4, 2, 0, 0, {{4, 2}, {3, 1}, {2, 1}, {1, 0}}},
                    // clipped at both ends
                    LineCase{-3, 1, 20, 1, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}}},
                    LineCase{-5, -5, 2, 2, {{0, 0}, {1, 1}}},
                    LineCase{7, -1, 7, 9, {{7, 0}, {7, 1}, {7, 2}, {7, 3}, {7, 4}, {7, 5}}},
                    LineCase{-10, 3, -1, 3, {}}, LineCase{0, 7, 7, 7, {}}));

TEST(PolylineTest, FarEndPointsDrawTheVisiblePartOnly) {
  // Fits in a 32-bit int, but the distance between the end points, 4000000000, does not.
  const int far = 2000000000;
  rtl::Bitmap8 bitmap(8, 6);
  bitmap.Polyline(-far, 3, far, 3);
  bitmap.Polyline(-far, -far, far, far);
  bitmap.Polyline(-far, -far / 2, far, far / 2);  // y = x / 2, halves rounded up
  Pixels expected;
  for (int x = 0; x < 8; ++x) expected.insert({x, 3});
  for (int i = 0; i < 6; ++i) expected.insert({i, i});
  for (int x = 0; x < 8; ++x) expected.insert({x, (x + 1) / 2});
  EXPECT_EQ(Marked(bitmap), expected);
}

}  // namespace
