// The bit mask of a large canvas against the bitmap canvas it stands for.
#include "runtime/LineMask.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/Bitmap8.h"

namespace {

// Lines inside, across the edges, far outside and of one point, on a canvas
// with and without the frame: the rows are the bitmap's, index for index.
TEST(LineMask, RowsAreTheBitmapCanvas) {
  constexpr int W = 70, H = 45;
  const int lines[][4] = {{3, 4, 60, 40},      {-20, -5, 90, 50},   {69, 0, 0, 44}, {10, 44, 10, 44},
                          {35, -100, 36, 200}, {-1000, 3, 1000, 3}, {0, 0, 1, 0},   {66, 20, 75, 21}};
  for (const bool frame : {false, true}) {
    rtl::Bitmap8 bitmap(W, H);
    if (frame) {
      for (int y = 0; y < H; ++y) bitmap.SetPixel(0, y, rtl::clBlack), bitmap.SetPixel(W - 1, y, rtl::clBlack);
      for (int x = 0; x < W; ++x) bitmap.SetPixel(x, 0, rtl::clBlack), bitmap.SetPixel(x, H - 1, rtl::clBlack);
    }
    bitmap.SetPenColor(rtl::clRed);
    rtl::LineMask mask(W, H, frame, rtl::clRed);
    for (const auto& l : lines) {
      bitmap.Polyline(l[0], l[1], l[2], l[3]);
      mask.Polyline(l[0], l[1], l[2], l[3]);
    }
    std::vector<std::uint8_t> row(W);
    for (int y = 0; y < H; ++y) {
      mask.Row(y, row.data());
      ASSERT_EQ(row, std::vector<std::uint8_t>(bitmap.Row(y), bitmap.Row(y) + W)) << "row " << y << " frame " << frame;
    }
  }
}

}  // namespace
