/*
 * Checks the PNG encoder by decoding its output with libpng and comparing it with the source
 * pixels. Small bitmaps go through EncodePng and are also compared with the BMP of the same
 * canvas; bitmaps without pixels must be refused with a given message. The later tests feed a
 * large computed picture row by row or in batches to PngRows, whose returned pieces, joined in
 * call order and closed by Finish, form the file. Pixel values there come from a pure function of
 * position, so the expected picture never has to be stored.
 */
#include "runtime/PngWriter.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/BmpWriter.h"
#include "runtime/Errors.h"
#include "tests/render/PictureDecode.h"

namespace {

struct SizeCase {
  int Width;
  int Height;
};

class PngWriterSizes : public testing::TestWithParam<SizeCase> {};

// Pseudo-random indices: every palette index appears, and the picture does
// not compress, so a large one spans several output blocks.
rtl::Bitmap8 Pattern(int width, int height) {
  rtl::Bitmap8 bitmap(width, height);
  std::uint32_t state = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on every run and
      // platform. The index is taken from the top byte because the low bits of such a generator
      // repeat after short periods.
      state = state * 1103515245u + 12345u;
      bitmap.Row(y)[x] = static_cast<std::uint8_t>(state >> 24);
    }
  }
  return bitmap;
}

// Compares indices and palette entries separately, so a palette in another order fails even if the
// colours on screen would match.
TEST_P(PngWriterSizes, DecodesToTheIndicesAndPaletteOfTheCanvas) {
  const rtl::Bitmap8 bitmap = Pattern(GetParam().Width, GetParam().Height);
  const render_test::IndexedPicture png = render_test::DecodePng(rtl::EncodePng(bitmap));
  ASSERT_EQ(png.Width, bitmap.Width());
  ASSERT_EQ(png.Height, bitmap.Height());
  ASSERT_EQ(png.Palette.size(), 256u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(png.Palette[i], rtl::Bitmap8::Palette()[i]) << "palette entry " << i;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      ASSERT_EQ(png.IndexAt(x, y), bitmap.IndexAt(x, y)) << "pixel " << x << ", " << y;
    }
  }
}

// Compares resolved colours, not indices. The two files are read by unrelated decoders, so a
// swapped channel or flipped row order in one format shows up here.
TEST_P(PngWriterSizes, ShowsTheSameColoursAsTheBmp) {
  const rtl::Bitmap8 bitmap = Pattern(GetParam().Width, GetParam().Height);
  const render_test::IndexedPicture png = render_test::DecodePng(rtl::EncodePng(bitmap));
  const render_test::IndexedPicture bmp = render_test::DecodeBmp(rtl::EncodeBmp(bitmap));
  ASSERT_EQ(png.Width, bmp.Width);
  ASSERT_EQ(png.Height, bmp.Height);
  for (int y = 0; y < png.Height; ++y) {
    for (int x = 0; x < png.Width; ++x) {
      ASSERT_EQ(png.ColorAt(x, y), bmp.ColorAt(x, y)) << "pixel " << x << ", " << y;
    }
  }
}

// 1 × 1 and 3 × 2 need row padding in the BMP; 401 is an odd canvas side;
// 1200 × 1000 gives more than a megabyte of PNG.
INSTANTIATE_TEST_SUITE_P(Sizes, PngWriterSizes,
                         testing::Values(SizeCase{1, 1}, SizeCase{3, 2}, SizeCase{17, 5}, SizeCase{1, 300},
                                         SizeCase{400, 400}, SizeCase{401, 399}, SizeCase{1200, 1000}));

// Guards against output that depends on anything but the canvas, such as a time stamp.
TEST(PngWriter, SameCanvasGivesTheSameBytes) {
  const rtl::Bitmap8 bitmap = Pattern(40, 30);
  EXPECT_EQ(rtl::EncodePng(bitmap), rtl::EncodePng(bitmap));
}

TEST(PngWriter, IsAnEightBitPalettePicture) {
  const std::vector<std::uint8_t> bytes = rtl::EncodePng(rtl::Bitmap8(5, 4));
  const render_test::IndexedPicture png = render_test::DecodePng(bytes);
  EXPECT_EQ(png.ColorType, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(png.BitDepth, 8);
  // A white canvas is one index everywhere: the palette's white.
  EXPECT_EQ(png.IndexAt(4, 3), rtl::Bitmap8::NearestIndex(rtl::clWhite));
}

}  // namespace

namespace {

struct EmptyCase {
  int Width;
  int Height;
  const char* Message;
};

class PngWriterEmpty : public testing::TestWithParam<EmptyCase> {};

// Both the bitmap's construction and the encoding lie inside the try, so the error may come from
// either. An exception of an unrelated type is not caught here and fails the test.
TEST_P(PngWriterEmpty, RefusesAPictureWithoutPixels) {
  try {
    rtl::EncodePng(rtl::Bitmap8(GetParam().Width, GetParam().Height));
    FAIL() << "no error";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), GetParam().Message);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PngWriterEmpty,
                         testing::Values(EmptyCase{0, 5, "PNG エラー: Invalid IHDR data"},
                                         EmptyCase{5, 0, "PNG エラー: Invalid IHDR data"},
                                         EmptyCase{0, 0, "PNG エラー: Invalid IHDR data"}));

}  // namespace

namespace {

// Just above 4096² pixels: deflated in strips on threads.
constexpr int StripSide = 4100;

// Diagonal lines of changing shades on a ground of one colour per channel.
std::uint8_t Sample(int x, int y, int channel) {
  // The lines take 3 of every 97 pixels in a row and move 3 pixels left with each row down. At x =
  // 98, y = 0, d is 1 and channel 1 gets 40 + 50 + 98 = 188; larger sums wrap to a byte. The x ^ y
  // term makes rows with the same d differ, so misplaced rows are noticed. The ground is 255, 246,
  // 237 and 228 for channels 0 to 3.
  const int d = (x + 3 * y) % 97;
  return d < 3 ? std::uint8_t(40 * channel + 50 * d + (x ^ y)) : std::uint8_t(255 - 9 * channel);
}

// Writes StripSide × channels bytes, so out must have room for a whole row.
void SampleRow(int y, int channels, std::uint8_t* out) {
  for (int x = 0; x < StripSide; ++x)
    for (int c = 0; c < channels; ++c) out[x * channels + c] = Sample(x, y, c);
}

struct StripRowsCase {
  rtl::PngColors Colors;
  std::size_t Threads;
  int Batch;  // rows given at once; 1: through Add
};

// Returns the complete file for one case. The pieces from adding rows must be kept in order, with
// the one from Finish last.
std::vector<std::uint8_t> EncodeSamples(const StripRowsCase& c) {
  const int channels = c.Colors == rtl::PngColors::Rgb ? 3 : 4;
  rtl::PngRows png(StripSide, StripSide, c.Colors, c.Threads);
  std::vector<std::uint8_t> bytes, row(std::size_t(StripSide) * channels);
  // Copies the piece at once, so nothing here relies on the view after the next call on png.
  auto append = [&bytes](std::string_view piece) { bytes.insert(bytes.end(), piece.begin(), piece.end()); };
  for (int y = 0; y < StripSide; y += c.Batch) {
    // The last batch may be short: with batches of 1000, y = 4000 leaves 100 rows.
    const int rows = std::min(c.Batch, StripSide - y);
    if (c.Batch == 1) {
      SampleRow(y, channels, row.data());
      append(png.Add(row.data()));
    } else {
      // The row number handed to the callback counts from the top of the picture, not of the
      // batch, so it goes to SampleRow without adding y.
      append(png.AddRows(rows, [channels](int at, std::uint8_t* out) { SampleRow(at, channels, out); }));
    }
  }
  append(png.Finish());
  return bytes;
}

class PngRowsInStrips : public testing::TestWithParam<StripRowsCase> {};

TEST_P(PngRowsInStrips, DecodesToTheRowsGiven) {
  const StripRowsCase c = GetParam();
  const int channels = c.Colors == rtl::PngColors::Rgb ? 3 : 4;
  const render_test::RgbaPicture png = render_test::DecodePngRgba(EncodeSamples(c));
  ASSERT_EQ(png.Width, StripSide);
  ASSERT_EQ(png.Height, StripSide);
  for (int y = 0; y < StripSide; ++y) {
    for (int x = 0; x < StripSide; ++x) {
      const std::uint8_t* pixel = &png.Pixels[(std::size_t(y) * StripSide + x) * 4];
      // The decoder always delivers four channels. For an RGB file the fourth was never given and
      // must read as opaque, 255.
      for (int k = 0; k < 4; ++k)
        ASSERT_EQ(int(pixel[k]), k < channels ? int(Sample(x, y, k)) : 255) << x << ", " << y << " channel " << k;
    }
  }
}

// A batch of 1000 rows ends strips mid-way; 4100 = 4 × 1000 + 100.
INSTANTIATE_TEST_SUITE_P(Strips, PngRowsInStrips,
                         testing::Values(StripRowsCase{rtl::PngColors::Rgb, 1, 1},
                                         StripRowsCase{rtl::PngColors::Rgb, 5, 1000},
                                         StripRowsCase{rtl::PngColors::Rgba, 3, 4100}));

// Batches of 333 do not divide the height: 12 × 333 = 3996 leaves 104 rows. The batch size is the
// same on both sides, so only the thread count differs.
TEST(PngRowsInStrips, SameBytesOnAnyNumberOfThreads) {
  EXPECT_EQ(EncodeSamples({rtl::PngColors::Rgb, 1, 333}), EncodeSamples({rtl::PngColors::Rgb, 7, 333}));
}

// The row source may be called from a worker thread, yet its exception has to reach the caller of
// AddRows with the message intact. The writer is then destroyed with its picture incomplete and
// Finish never called, which must also work with several threads.
TEST(PngRowsInStrips, HandsOnWhatARowSourceThrows) {
  rtl::PngRows png(StripSide, StripSide, rtl::PngColors::Rgb, 4);
  auto row = [](int y, std::uint8_t* out) {
    if (y == 700) throw rtl::Exception("row 700");
    SampleRow(y, 3, out);
  };
  try {
    png.AddRows(StripSide, row);
    FAIL() << "no error";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), "row 700");
  }
}

}  // namespace
