/*
 * Encodes two canvases and checks the bytes at fixed offsets: headers, colour table, then pixel
 * rows from the bottom up. Le16 and Le32 read little-endian fields without checking bounds, so the
 * tests assert the size first.
 */
#include "runtime/BmpWriter.h"

#include <gtest/gtest.h>

namespace {

// The casts come before the shifts so that a top byte of 128 or more does not shift into an int's
// sign bit.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) { return std::uint16_t(b[at] | b[at + 1] << 8); }

TEST(BmpWriterTest, CanvasLayout) {
  rtl::Bitmap8 canvas(400, 400);
  canvas.SetPixel(0, 0, rtl::clBlack);    // top-left: the last row in the file
  canvas.SetPixel(399, 399, rtl::clRed);  // bottom-right: the first row
  const std::vector<std::uint8_t> bmp = rtl::EncodeBmp(canvas);
  // 54 header bytes and 256 * 4 palette bytes put the pixels at 1078; 400 * 400 more make 161078.
  ASSERT_EQ(bmp.size(), 161078u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  struct Field {
    std::size_t at;
    std::uint32_t value;
    int bytes;
  };
  for (const Field f : {Field{2, 161078, 4}, Field{6, 0, 4}, Field{10, 1078, 4}, Field{14, 40, 4}, Field{18, 400, 4},
                        Field{22, 400, 4}, Field{26, 1, 2}, Field{28, 8, 2}, Field{30, 0, 4}, Field{34, 160000, 4},
                        Field{38, 0, 4}, Field{42, 0, 4}, Field{46, 256, 4}, Field{50, 0, 4}})
    EXPECT_EQ(f.bytes == 4 ? Le32(bmp, f.at) : Le16(bmp, f.at), f.value) << "offset " << f.at;
  const auto& palette = rtl::Bitmap8::Palette();
  for (std::size_t i = 0; i < 256; ++i) {
    const std::size_t at = 54 + 4 * i;
    // Palette entries are stored blue, green, red, zero.
    EXPECT_EQ(rtl::RGBColor(bmp[at + 2], bmp[at + 1], bmp[at]), palette[i]);
    EXPECT_EQ(bmp[at + 3], 0);
  }
  EXPECT_EQ(bmp[1078 + 399], canvas.IndexAt(399, 399));
  EXPECT_EQ(bmp[1078 + 399 * 400], canvas.IndexAt(0, 0));
  EXPECT_EQ(bmp[1078 + 1], canvas.IndexAt(1, 399));
  EXPECT_EQ(rtl::EncodeBmp(canvas), bmp);
}

TEST(BmpWriterTest, RowsArePaddedToFourBytes) {
  rtl::Bitmap8 bitmap(3, 2);
  bitmap.SetPixel(2, 1, rtl::clBlack);
  const std::vector<std::uint8_t> bmp = rtl::EncodeBmp(bitmap);
  // Three pixels and one zero byte make a 4-byte row, and there are two rows.
  ASSERT_EQ(bmp.size(), 1078u + 8u);
  EXPECT_EQ(Le32(bmp, 34), 8u);
  EXPECT_EQ(bmp[1078 + 2], rtl::Bitmap8::NearestIndex(rtl::clBlack));
  EXPECT_EQ(bmp[1078 + 3], 0);
}

}  // namespace
