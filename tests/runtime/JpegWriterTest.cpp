/*
 * Checks the JPEG encoder in two ways: byte for byte against the cjpeg tool, and by taking the
 * header segments apart. Both start from a synthetic palette canvas; for cjpeg the same pixels are
 * written out as a PPM image. The comparison is skipped where cjpeg is absent, so the segment test
 * is what still guards the format there.
 */
#include "runtime/JpegWriter.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>

#include "runtime/Bitmap8.h"
#include "runtime/Color.h"
#include "tests/runtime/ScratchFolder.h"

namespace {

// Bands of many palette entries over a white canvas with a black frame.
rtl::Bitmap8 PatternCanvas(int width, int height) {
  rtl::Bitmap8 canvas(width, height);
  const std::uint8_t black = rtl::Bitmap8::NearestIndex(rtl::clBlack);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = canvas.Row(y);
    for (int x = 0; x < width; ++x) {
      if (x == 0 || y == 0 || x == width - 1 || y == height - 1) {
        row[x] = black;
      } else if (y > height / 4 && y < height * 3 / 4) {
        // Three neighbouring pixels share an index, and each row shifts it by 7: x = 9, y = 101
        // gives (3 + 707) % 256 = 198. For a height of 400 the band covers rows 101 to 299.
        row[x] = static_cast<std::uint8_t>((x / 3 + y * 7) % 256);
      }
    }
  }
  return canvas;
}

// Binary PPM: a text header, then three bytes per pixel in row order. Colours go through the
// palette, so cjpeg gets the colours that the indices stand for.
std::string PpmOf(const rtl::Bitmap8& canvas) {
  std::string ppm = "P6\n" + std::to_string(canvas.Width()) + " " + std::to_string(canvas.Height()) + "\n255\n";
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) {
      const rtl::TColor color = rtl::Bitmap8::Palette()[canvas.Row(y)[x]];
      ppm += static_cast<char>(rtl::RedOf(color));
      ppm += static_cast<char>(rtl::GreenOf(color));
      ppm += static_cast<char>(rtl::BlueOf(color));
    }
  }
  return ppm;
}

std::string AsString(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(EncodeJpeg, MatchesCjpegWithTheSameSettings) {
  if (std::system("command -v cjpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "cjpeg is not installed";
  const ScratchFolder folder;
  const rtl::Bitmap8 canvas = PatternCanvas(400, 400);
  ScratchFolder::Write(folder / "in.ppm", PpmOf(canvas));
  const std::string command =
      "cjpeg -quality 70 -dct float '" + (folder / "in.ppm") + "' > '" + (folder / "out.jpg") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string expected = ScratchFolder::Read(folder / "out.jpg");
  ASSERT_FALSE(expected.empty());
  // EXPECT_TRUE on the comparison keeps the binary data out of a failure report.
  EXPECT_TRUE(AsString(rtl::EncodeJpeg(canvas)) == expected) << "the encoded bytes differ from cjpeg's";
}

// The marker segments of a JPEG file up to the start of the scan.
std::map<int, std::vector<std::string>> Segments(const std::string& jpeg) {
  std::map<int, std::vector<std::string>> segments;
  // Skips the two-byte start-of-image marker, which has no length field.
  std::size_t at = 2;
  while (at + 4 <= jpeg.size() && static_cast<std::uint8_t>(jpeg[at]) == 0xFF) {
    const int marker = static_cast<std::uint8_t>(jpeg[at + 1]);
    // The length is big-endian and counts its own two bytes. A length of 16 thus means 14 bytes of
    // content, and the next marker lies 18 bytes on.
    const std::size_t length = static_cast<std::uint8_t>(jpeg[at + 2]) << 8 | static_cast<std::uint8_t>(jpeg[at + 3]);
    segments[marker].push_back(jpeg.substr(at + 4, length - 2));
    // Entropy-coded data follows the scan header, where the marker and length layout no longer
    // applies.
    if (marker == 0xDA) break;
    at += 2 + length;
  }
  return segments;
}

TEST(EncodeJpeg, WritesABaselineJfifWithQuality70Tables) {
  const std::string jpeg = AsString(rtl::EncodeJpeg(PatternCanvas(400, 300)));
  ASSERT_TRUE(jpeg.starts_with("\xFF\xD8"));
  ASSERT_TRUE(jpeg.ends_with("\xFF\xD9"));
  auto segments = Segments(jpeg);

  // JFIF 1.01, density unit 0, density 1 x 1, no thumbnail.
  ASSERT_EQ(segments[0xE0].size(), 1u);
  // The explicit length is needed because the text contains NUL bytes, at which a plain literal
  // would end.
  EXPECT_EQ(segments[0xE0][0], std::string("JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14));

  // Baseline frame: 8 bits, 300 rows, 400 columns, Y 2x2 on table 0, Cb and Cr 1x1 on table 1.
  ASSERT_EQ(segments[0xC0].size(), 1u);
  EXPECT_EQ(segments[0xC0][0], std::string("\x08\x01\x2C\x01\x90\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 15));
  EXPECT_TRUE(segments[0xC2].empty());  // not progressive

  // Annex K tables scaled by 60 %: the first entries 16 and 17 become 10,
  // the last ones (99) become 59.
  std::string tables;
  // The two tables may come in one segment or two, so they are joined. Each takes 65 bytes, an id
  // and 64 entries, which puts the ids at 0 and 65. Scaling rounds as (99 * 60 + 50) / 100 = 59.
  for (const std::string& segment : segments[0xDB]) tables += segment;
  ASSERT_EQ(tables.size(), 2u * 65);
  EXPECT_EQ(tables[0], 0);
  EXPECT_EQ(tables[1], 10);
  EXPECT_EQ(tables[64], 59);
  EXPECT_EQ(tables[65], 1);
  EXPECT_EQ(tables[66], 10);
  EXPECT_EQ(tables[129], 59);

  EXPECT_TRUE(segments[0xDD].empty());  // no restart markers
  EXPECT_TRUE(segments[0xFE].empty());  // no comment
  EXPECT_EQ(segments[0xDA].size(), 1u);
}

}  // namespace
