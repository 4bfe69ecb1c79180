// The Cairo picture drawn whole and in bands on threads: the same coverage,
// with no seam where bands meet, for thin, wide, smooth and aliased lines.
#include "runtime/CairoBands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct Segment {
  float X1, Y1, X2, Y2;
};

// A star of long lines through the middle, a wandering line of short steps
// (many of them across band edges), lines along band edges and dots.
std::vector<Segment> Figure(int size) {
  std::vector<Segment> segments;
  const float middle = size / 2.0f;
  for (int i = 0; i < 24; ++i) {
    const float angle = float(i) * 0.27f;
    segments.push_back(
        {middle, middle, middle + std::cos(angle) * size * 0.45f, middle + std::sin(angle) * size * 0.45f});
  }
  float x = 3, y = 5;
  for (int i = 0; i < 5000; ++i) {
    const float angle = float(i) * 0.6180339f * 6.2831853f;
    const float nx = std::fmod(x + std::cos(angle) * 2.3f + size, float(size));
    const float ny = std::fmod(y + std::sin(angle) * 1.7f + size, float(size));
    segments.push_back({x, y, nx, ny});
    x = nx;
    y = ny;
  }
  for (int row : {7, 8, 16, 31, 32}) segments.push_back({2, float(row) - 0.5f, float(size) - 3, float(row) - 0.5f});
  segments.push_back({20, 15.5f, 20, 15.5f});
  segments.push_back({40, 16, 40, 16});
  return segments;
}

std::vector<std::uint8_t> Draw(const std::vector<Segment>& figure, int size, double width, bool smooth,
                               std::size_t threads, int bandRows) {
  rtl::CairoBands bands(size, 0, size, {width, smooth, rtl::clWhite}, threads, bandRows);
  for (const Segment& s : figure) bands.AddSegment(s.X1, s.Y1, s.X2, s.Y2);
  bands.Finish();
  std::vector<std::uint8_t> coverage;
  for (int y = 0; y < size; ++y) coverage.insert(coverage.end(), bands.Row(y), bands.Row(y) + size);
  return coverage;
}

struct BandCase {
  double Width;
  bool Smooth;
  std::size_t Threads;
  int BandRows;
};

class CairoBandsSplit : public testing::TestWithParam<BandCase> {};

TEST_P(CairoBandsSplit, DrawsTheWholePictureExactly) {
  const BandCase c = GetParam();
  constexpr int Size = 97;
  const std::vector<Segment> figure = Figure(Size);
  const std::vector<std::uint8_t> whole = Draw(figure, Size, c.Width, c.Smooth, 1, Size);
  const std::vector<std::uint8_t> banded = Draw(figure, Size, c.Width, c.Smooth, c.Threads, c.BandRows);
  ASSERT_EQ(banded.size(), whole.size());
  for (std::size_t i = 0; i < whole.size(); ++i)
    ASSERT_EQ(int(banded[i]), int(whole[i])) << "column " << i % Size << ", row " << i / Size;
}

INSTANTIATE_TEST_SUITE_P(Bands, CairoBandsSplit,
                         testing::Values(BandCase{1, true, 1, 8}, BandCase{1, true, 4, 8}, BandCase{1, true, 3, 1},
                                         BandCase{2.5, true, 4, 16}, BandCase{7, true, 5, 5}, BandCase{1, false, 4, 8},
                                         BandCase{3, false, 2, 3}, BandCase{0.3, true, 8, 0}));

// A copy taken halfway shows the strokes so far and leaves the picture as it
// would have been without the copy.
TEST(CairoBands, CopyShowsTheUnfinishedStrokeAndChangesNothing) {
  constexpr int Size = 64;
  const std::vector<Segment> figure = Figure(Size);
  rtl::CairoBands bands(Size, 0, Size, {1.5, true, rtl::clWhite}, 4, 8);
  std::vector<std::uint8_t> before, halfway;
  for (std::size_t i = 0; i < figure.size(); ++i) {
    if (i == 30) bands.CopyCoverage(before);
    bands.AddSegment(figure[i].X1, figure[i].Y1, figure[i].X2, figure[i].Y2);
    if (i == figure.size() / 2) bands.CopyCoverage(halfway);
  }
  bands.Finish();
  std::vector<std::uint8_t> end;
  for (int y = 0; y < Size; ++y) end.insert(end.end(), bands.Row(y), bands.Row(y) + Size);
  EXPECT_EQ(end, Draw(figure, Size, 1.5, true, 1, Size));
  EXPECT_NE(before, halfway);
  EXPECT_NE(halfway, end);
  // The middle of the star is drawn within the first 30 segments.
  EXPECT_EQ(before[std::size_t(Size / 2) * Size + Size / 2], 255);
}

}  // namespace

namespace {

// A line, then segments off the picture that only count in the pass, with the
// line again at index again (either way round), or not at all (0).
std::vector<Segment> LineAgainAt(std::size_t again, bool reversed) {
  const Segment line{5, 20, 34, 23};
  std::vector<Segment> figure{line};
  for (std::size_t i = 1; i < 300; ++i) {
    const float x = float(i);
    figure.push_back(i == again ? (reversed ? Segment{line.X2, line.Y2, line.X1, line.Y1} : line)
                                : Segment{x, -100, x + 1, -100});
  }
  return figure;
}

// Strokes end every 256 segments of the pass. Within one, a segment drawn
// again adds nothing; in the next, it is laid over itself and darkens.
TEST(CairoBands, ALineAgainDarkensOnlyInALaterStroke) {
  constexpr int Size = 40;
  for (const auto& [threads, bandRows] : {std::pair<std::size_t, int>{1, Size}, {4, 8}}) {
    const std::vector<std::uint8_t> once = Draw(LineAgainAt(0, false), Size, 1, true, threads, bandRows);
    EXPECT_EQ(Draw(LineAgainAt(100, true), Size, 1, true, threads, bandRows), once);
    EXPECT_EQ(Draw(LineAgainAt(255, false), Size, 1, true, threads, bandRows), once);
    const std::vector<std::uint8_t> twice = Draw(LineAgainAt(256, false), Size, 1, true, threads, bandRows);
    int darker = 0;
    for (std::size_t i = 0; i < once.size(); ++i) {
      ASSERT_GE(twice[i], once[i]) << "pixel " << i;
      darker += twice[i] > once[i];
    }
    EXPECT_GT(darker, 20);
  }
}

}  // namespace
