// The Cairo picture drawn whole, in bands on threads and in whole strokes on
// threads: the same coverage, with no seam where bands meet and the strokes
// laid in the order of the pass, for thin, wide, smooth and aliased lines.
#include "runtime/CairoBands.h"
#include "runtime/CairoStrokes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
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

// How the picture is cut: into bands of so many rows (0: as the threads
// make them), or into whole strokes, so many a thread's chunk, a thread
// keeping so many bytes of them before its turn (0: laid as they are taken).
struct Cut {
  bool Strokes = false;
  int BandRows = 0;
  rtl::CairoStrokes::Batch Batch{};
};

Cut Bands(int rows) { return {false, rows, {}}; }
Cut Strokes(int strokes, std::size_t keptBytes) { return {true, 0, {strokes, keptBytes}}; }

std::unique_ptr<rtl::CairoLines> Lines(int size, int top, int rows, double width, bool smooth, std::size_t threads,
                                       const Cut& cut) {
  const rtl::PictureStyle style{width, smooth, rtl::clWhite};
  if (cut.Strokes) return std::make_unique<rtl::CairoStrokes>(size, top, rows, style, threads, cut.Batch);
  return std::make_unique<rtl::CairoBands>(size, top, rows, style, threads, cut.BandRows);
}

// Rows top .. top + rows of the picture (rows 0: all).
std::vector<std::uint8_t> Draw(const std::vector<Segment>& figure, int size, double width, bool smooth,
                               std::size_t threads, const Cut& cut, int top = 0, int rows = 0) {
  if (rows == 0) rows = size;
  const auto lines = Lines(size, top, rows, width, smooth, threads, cut);
  for (const Segment& s : figure) lines->AddSegment(s.X1, s.Y1, s.X2, s.Y2);
  lines->Finish();
  std::vector<std::uint8_t> coverage;
  for (int y = top; y < top + rows; ++y) coverage.insert(coverage.end(), lines->Row(y), lines->Row(y) + size);
  return coverage;
}

std::vector<std::uint8_t> Whole(const std::vector<Segment>& figure, int size, double width, bool smooth) {
  return Draw(figure, size, width, smooth, 1, Bands(size));
}

void ExpectSame(const std::vector<std::uint8_t>& cut, const std::vector<std::uint8_t>& whole, int size) {
  ASSERT_EQ(cut.size(), whole.size());
  for (std::size_t i = 0; i < whole.size(); ++i)
    ASSERT_EQ(int(cut[i]), int(whole[i])) << "column " << i % size << ", row " << i / size;
}

struct SplitCase {
  double Width;
  bool Smooth;
  std::size_t Threads;
  Cut By;
};

class CairoBandsSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(CairoBandsSplit, DrawsTheWholePictureExactly) {
  const SplitCase c = GetParam();
  constexpr int Size = 97;
  const std::vector<Segment> figure = Figure(Size);
  ExpectSame(Draw(figure, Size, c.Width, c.Smooth, c.Threads, c.By), Whole(figure, Size, c.Width, c.Smooth), Size);
}

INSTANTIATE_TEST_SUITE_P(
    Bands, CairoBandsSplit,
    testing::Values(SplitCase{1, true, 1, Bands(8)}, SplitCase{1, true, 4, Bands(8)}, SplitCase{1, true, 3, Bands(1)},
                    SplitCase{2.5, true, 4, Bands(16)}, SplitCase{7, true, 5, Bands(5)},
                    SplitCase{1, false, 4, Bands(8)}, SplitCase{3, false, 2, Bands(3)},
                    SplitCase{0.3, true, 8, Bands(0)}));

INSTANTIATE_TEST_SUITE_P(
    Strokes, CairoBandsSplit,
    testing::Values(SplitCase{1, true, 4, Strokes(1, 1 << 20)}, SplitCase{1, true, 1, Strokes(1, 1 << 20)},
                    SplitCase{2.5, true, 3, Strokes(2, 0)}, SplitCase{7, true, 5, Strokes(1, 200)},
                    SplitCase{1, false, 4, Strokes(1, 1 << 20)}, SplitCase{3, false, 2, Strokes(1, 0)},
                    SplitCase{0.3, true, 8, Strokes(64, 1 << 20)}));

// Some rows of the picture, as a picture in slabs draws them: the same rows
// as the whole picture's, however they are cut.
TEST(CairoBands, RowsOfThePictureAreThoseOfTheWhole) {
  constexpr int Size = 97;
  const std::vector<Segment> figure = Figure(Size);
  const std::vector<std::uint8_t> whole = Whole(figure, Size, 2, true);
  for (const auto& [top, rows] : {std::pair{0, 20}, {30, 40}, {90, 7}}) {
    const std::vector<std::uint8_t> part(whole.begin() + std::ptrdiff_t(top) * Size,
                                         whole.begin() + std::ptrdiff_t(top + rows) * Size);
    for (const Cut& cut : {Bands(8), Strokes(1, 1 << 20), Strokes(1, 0)})
      ExpectSame(Draw(figure, Size, 2, true, 4, cut, top, rows), part, Size);
  }
}

// A fan of thin lines, smooth at many levels, laid again a fraction of a
// pixel aside in each of the next strokes (the pass padded off the picture):
// every level lands on many others, so a stroke laid over the strokes before
// rounds as Cairo rounds or the pictures differ.
std::vector<Segment> Layers(int size) {
  std::vector<Segment> segments;
  for (int layer = 0; layer < 12; ++layer) {
    const float shift = float(layer) * 0.13f;
    for (int i = 0; i < size / 3; ++i) {
      const float y = 2 + float(i) * 3 + shift;
      segments.push_back({1 + shift, y, float(size) - 2, y + float(i % 7) * 0.31f + 0.4f});
    }
    while (segments.size() % 256 != 0) segments.push_back({0, -50, 1, -50});
  }
  return segments;
}

TEST(CairoBands, StrokesLaidOverStrokesAreCairosOwn) {
  constexpr int Size = 60;
  const std::vector<Segment> figure = Layers(Size);
  const std::vector<std::uint8_t> whole = Whole(figure, Size, 0.6, true);
  for (const Cut& cut : {Bands(7), Strokes(1, 1 << 20), Strokes(1, 0)})
    ExpectSame(Draw(figure, Size, 0.6, true, 3, cut), whole, Size);
}

// A copy taken halfway shows the strokes so far and leaves the picture as it
// would have been without the copy.
// Copies at the same places of the pass are the same however the picture is
// cut: within a stroke (30), at a stroke's end (512) and past one (2600).
TEST(CairoBands, CopyShowsTheUnfinishedStrokeAndChangesNothing) {
  constexpr int Size = 64;
  const std::vector<Segment> figure = Figure(Size);
  std::vector<std::vector<std::uint8_t>> first;
  for (const Cut& cut : {Bands(Size), Bands(8), Strokes(1, 1 << 20), Strokes(2, 0)}) {
    SCOPED_TRACE(cut.Strokes ? "strokes" : "bands");
    const auto lines = Lines(Size, 0, Size, 1.5, true, cut.BandRows == Size ? 1 : 4, cut);
    std::vector<std::vector<std::uint8_t>> copies(3);
    for (std::size_t i = 0; i < figure.size(); ++i) {
      lines->AddSegment(figure[i].X1, figure[i].Y1, figure[i].X2, figure[i].Y2);
      if (i + 1 == 30) lines->CopyCoverage(copies[0]);
      if (i + 1 == 512) lines->CopyCoverage(copies[1]);
      if (i + 1 == 2600) lines->CopyCoverage(copies[2]);
    }
    lines->Finish();
    std::vector<std::uint8_t> end;
    for (int y = 0; y < Size; ++y) end.insert(end.end(), lines->Row(y), lines->Row(y) + Size);
    EXPECT_EQ(end, Whole(figure, Size, 1.5, true));
    EXPECT_NE(copies[0], copies[1]);
    EXPECT_NE(copies[2], end);
    // The middle of the star is drawn within the first 30 segments.
    EXPECT_EQ(copies[0][std::size_t(Size / 2) * Size + Size / 2], 255);
    if (first.empty()) first = copies;
    else EXPECT_EQ(copies, first);
  }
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
  for (const auto& [threads, cut] : {std::pair<std::size_t, Cut>{1, Bands(Size)}, {4, Bands(8)}, {4, Strokes(1, 0)}}) {
    const std::vector<std::uint8_t> once = Draw(LineAgainAt(0, false), Size, 1, true, threads, cut);
    EXPECT_EQ(Draw(LineAgainAt(100, true), Size, 1, true, threads, cut), once);
    EXPECT_EQ(Draw(LineAgainAt(255, false), Size, 1, true, threads, cut), once);
    const std::vector<std::uint8_t> twice = Draw(LineAgainAt(256, false), Size, 1, true, threads, cut);
    int darker = 0;
    for (std::size_t i = 0; i < once.size(); ++i) {
      ASSERT_GE(twice[i], once[i]) << "pixel " << i;
      darker += twice[i] > once[i];
    }
    EXPECT_GT(darker, 20);
  }
}

}  // namespace
