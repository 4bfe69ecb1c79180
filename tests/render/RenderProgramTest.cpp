// Drives the renderer as users do: canvas size, frame, PNG and SVG output,
// the SVG limit, and every example parameter file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/RenderProgram.h"
#include "runtime/Color.h"
#include "tests/render/PictureDecode.h"
#include "tests/render/RenderFixture.h"
#include "tests/toolkit/ScratchHome.h"

namespace fs = std::filesystem;

// The browser writes into the home (its crash reports, dconf) whatever its
// profile folder; it and every other child get a scratch one.
const ScratchHome home;

namespace {

using render_test::RenderProgram;
using render_test::Result;

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

const std::vector<std::string> kRightThenDown = {"--axiom", "f+f", "--depth", "0", "--start", "90", "--turn", "90"};

TEST_F(RenderProgram, SizeFourHundredIsTheDefaultCanvasByteForByte) {
  for (const std::vector<std::string>& figure :
       {std::vector<std::string>{}, kRightThenDown,
        std::vector<std::string>{"--axiom", "f", "--rule", "f=f[+f]f[-f]f", "--depth", "4", "--turn", "25.7"}}) {
    std::vector<std::string> sized = figure;
    sized.insert(sized.end(), {"--size", "400"});
    EXPECT_EQ(Render(sized, "sized.bmp"), Render(figure, "default.bmp"));
    EXPECT_EQ(Render(sized, "sized.png"), Render(figure, "default.png"));
  }
}

// "f+f" at depth 0 runs right, then down: a square box, so the first segment
// lies along the top of the fitted square and the second down its right side.
struct SizeCase {
  int Size;
  int Near;  // margin: size × 10/400, rounded half to even
  int Far;   // margin + square: size × 390/400, rounded
};

class RenderSizes : public RenderProgram, public testing::WithParamInterface<SizeCase> {};

TEST_P(RenderSizes, FitScalesWithTheCanvas) {
  const SizeCase c = GetParam();
  const render_test::IndexedPicture png = render_test::DecodePng(Render(
      [&] {
        std::vector<std::string> args = kRightThenDown;
        args.insert(args.end(), {"--size", std::to_string(c.Size)});
        return args;
      }(),
      "f.png"));
  ASSERT_EQ(png.Width, c.Size);
  ASSERT_EQ(png.Height, c.Size);
  const rtl::TColor blue = rtl::clBlue, white = rtl::clWhite, black = rtl::clBlack;
  EXPECT_EQ(png.ColorAt(c.Near, c.Near), blue);
  EXPECT_EQ(png.ColorAt(c.Far - 1, c.Near), blue);
  EXPECT_EQ(png.ColorAt(c.Far, c.Near), blue);
  EXPECT_EQ(png.ColorAt(c.Far, c.Far - 1), blue);
  // The polyline leaves out its last point, and nothing lies outside the square.
  EXPECT_EQ(png.ColorAt(c.Far, c.Far), white);
  EXPECT_EQ(png.ColorAt(c.Near - 1, c.Near), white);
  EXPECT_EQ(png.ColorAt(c.Near, c.Near + 1), white);
  EXPECT_EQ(png.ColorAt(0, 0), black);
  EXPECT_EQ(png.ColorAt(c.Size - 1, c.Size - 1), black);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RenderSizes,
                         testing::Values(SizeCase{400, 10, 390}, SizeCase{800, 20, 780}, SizeCase{1000, 25, 975},
                                         SizeCase{401, 10, 391}, SizeCase{120, 3, 117}, SizeCase{80, 2, 78},
                                         SizeCase{4000, 100, 3900}));

// Drawing one segment after another (mode 1) takes the plain path of the
// drawing pass; the scaled fit must give the same pixels, and the SVG the same
// segments in the same order, on every path, also for figures large enough to
// be drawn in bulk.
TEST_F(RenderProgram, ScaledFitIsTheSameInBothDrawingModes) {
  for (const std::vector<std::string>& figure :
       {std::vector<std::string>{"--depth", "7", "--size", "800"},
        std::vector<std::string>{"--depth", "7", "--size", "1001", "--no-frame"},
        std::vector<std::string>{"--depth", "6", "--size", "640", "--noise", "0.1", "--seed", "7"}}) {
    std::vector<std::string> oneByOne = figure;
    oneByOne.insert(oneByOne.end(), {"--mode", "1"});
    EXPECT_EQ(Render(figure, "all.png"), Render(oneByOne, "each.png")) << figure[1] << " " << figure[3];
    EXPECT_EQ(Render(figure, "all.svg"), Render(oneByOne, "each.svg")) << figure[1] << " " << figure[3];
  }
}

TEST_F(RenderProgram, NoFrameLeavesTheBorderWhite) {
  for (int size : {400, 123}) {
    const render_test::IndexedPicture framed =
        render_test::DecodePng(Render({"--size", std::to_string(size)}, "framed.png"));
    const render_test::IndexedPicture bare =
        render_test::DecodePng(Render({"--size", std::to_string(size), "--no-frame"}, "bare.png"));
    for (int i = 0; i < size; ++i) {
      for (auto [x, y] : {std::pair{i, 0}, std::pair{0, i}, std::pair{i, size - 1}, std::pair{size - 1, i}}) {
        ASSERT_EQ(framed.ColorAt(x, y), rtl::clBlack) << size << ": " << x << ", " << y;
        ASSERT_EQ(bare.ColorAt(x, y), rtl::clWhite) << size << ": " << x << ", " << y;
      }
    }
    // Inside the border the pictures are the same.
    for (int y = 1; y < size - 1; ++y) {
      for (int x = 1; x < size - 1; ++x) ASSERT_EQ(framed.IndexAt(x, y), bare.IndexAt(x, y));
    }
  }
}

TEST_F(RenderProgram, PngShowsTheBmpPixels) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"--size", "333", "--color", "FF8000", "--noise", "0.2"}}) {
    const render_test::IndexedPicture png = render_test::DecodePng(Render(args, "f.png"));
    const render_test::IndexedPicture bmp = render_test::DecodeBmp(Render(args, "f.bmp"));
    ASSERT_EQ(png.Width, bmp.Width);
    ASSERT_EQ(png.Height, bmp.Height);
    for (int y = 0; y < png.Height; ++y) {
      for (int x = 0; x < png.Width; ++x) ASSERT_EQ(png.ColorAt(x, y), bmp.ColorAt(x, y)) << x << ", " << y;
    }
  }
}

TEST_F(RenderProgram, SvgHoldsTheFittedLinesBeforeRounding) {
  const std::vector<std::uint8_t> bytes = Render(kRightThenDown, "f.svg");
  const std::string svg(bytes.begin(), bytes.end());
  EXPECT_NE(svg.find("viewBox=\"0 0 400 400\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("<rect x=\"0.5\" y=\"0.5\" width=\"399\" height=\"399\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("stroke=\"#0000ff\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("<polyline points=\"10.5,10.5 390.5,10.5 390.5,390.5\"/>"), std::string::npos) << svg;

  // At 401 the fitted points are not whole pixels.
  const std::vector<std::uint8_t> odd = Render(
      [] {
        std::vector<std::string> args = kRightThenDown;
        args.insert(args.end(), {"--size", "401", "--no-frame"});
        return args;
      }(),
      "odd.svg");
  const std::string oddSvg(odd.begin(), odd.end());
  EXPECT_NE(oddSvg.find("<polyline points=\"10.525,10.525 391.475,10.525 391.475,391.475\"/>"), std::string::npos)
      << oddSvg;
  EXPECT_EQ(oddSvg.find("stroke=\"#000000\""), std::string::npos) << oddSvg;
}

struct LimitCase {
  std::string Max;
  int Status;
  std::string Err;
};

class RenderSvgLimit : public RenderProgram, public testing::WithParamInterface<LimitCase> {};

// The default figure at depth 5 has 7920 segments.
TEST_P(RenderSvgLimit, RefusesLargerFiguresBeforeWriting) {
  const Result result = Run({"--svg-max-segments", GetParam().Max, "-o", File("f.svg").string()});
  EXPECT_EQ(result.Status, GetParam().Status);
  EXPECT_EQ(result.Err, GetParam().Err);
  EXPECT_EQ(fs::exists(File("f.svg")), GetParam().Status == 0);
}

INSTANTIATE_TEST_SUITE_P(Limits, RenderSvgLimit,
                         testing::Values(LimitCase{"7920", 0, ""},
                                         LimitCase{"7919", 1,
                                                   "lsystem-render: 線分が SVG の上限 7919 本を超えています.\n"},
                                         LimitCase{"0", 1, "lsystem-render: 線分が SVG の上限 0 本を超えています.\n"}));

TEST_F(RenderProgram, SvgLimitDefaultsToTwoMillion) {
  // Depth 9 of the default figure has 3,104,320 segments.
  const Result result = Run({"--depth", "9", "-o", File("f.svg").string()});
  EXPECT_EQ(result.Status, 1);
  EXPECT_EQ(result.Err, "lsystem-render: 線分が SVG の上限 2000000 本を超えています.\n");
  EXPECT_FALSE(fs::exists(File("f.svg")));
}

// Where a chromium is installed, its rendering of the SVG must show the
// figure of the PNG: every drawn pixel has ink next to it in the screenshot,
// and every clearly inked screenshot pixel lies next to a drawn pixel.
std::string FindChromium() {
  for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
    const std::string probe = std::string("command -v ") + name + " >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return name;
  }
  return "";
}

// The share of inked pixels of one picture that have ink next to them in the
// other: fromPng counts the PNG's drawn pixels against any trace of ink in the
// screenshot; otherwise the screenshot's pixels darker than limit count.
double CoveredShare(const render_test::RgbaPicture& picture, int limit, const render_test::IndexedPicture& png,
                    bool fromPng) {
  auto inkInShot = [&](int x, int y, int threshold) {
    const std::uint8_t* p = &picture.Pixels[(static_cast<std::size_t>(y) * picture.Width + x) * 4];
    return std::min({p[0], p[1], p[2]}) < threshold;
  };
  auto inkInPng = [&](int x, int y) { return png.ColorAt(x, y) != rtl::clWhite; };
  auto near = [&](int x, int y, auto&& ink) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < png.Width && ny < png.Height && ink(nx, ny)) return true;
      }
    }
    return false;
  };
  long inked = 0, covered = 0;
  for (int y = 0; y < png.Height; ++y) {
    for (int x = 0; x < png.Width; ++x) {
      if (fromPng ? !inkInPng(x, y) : !inkInShot(x, y, limit)) continue;
      ++inked;
      if (fromPng ? near(x, y, [&](int a, int b) { return inkInShot(a, b, 250); }) : near(x, y, inkInPng)) ++covered;
    }
  }
  return inked ? double(covered) / double(inked) : 0.0;
}

TEST_F(RenderProgram, BrowserShowsTheSvgAsThePng) {
  const std::string chromium = FindChromium();
  if (chromium.empty()) GTEST_SKIP() << "no chromium installed";
  for (const std::string example : {"koch-snowflake", "plant-fern", "default-penrose-rhombs"}) {
    const std::vector<std::string> args = {"--params", (fs::path(LSYS_EXAMPLES_DIR) / (example + ".dat")).string()};
    const render_test::IndexedPicture png = render_test::DecodePng(Render(args, "f.png"));
    Render(args, "f.svg");
    // Its own profile folder keeps the run away from the user's browser; the
    // timeout keeps a stuck browser from stalling the tests.
    const std::string command =
        "timeout 120 " + chromium +
        " --headless --disable-gpu --no-sandbox --disable-dev-shm-usage --hide-scrollbars"
        " --user-data-dir=" +
        Quote(File("profile")) +
        " --force-device-scale-factor=1 --window-size=400,400 --screenshot=" + Quote(File("shot.png")) + " " +
        Quote("file://" + File("f.svg").string()) + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const render_test::RgbaPicture shot = render_test::DecodePngRgba(render_test::ReadBytes(File("shot.png")));
    ASSERT_EQ(shot.Width, png.Width);
    ASSERT_EQ(shot.Height, png.Height);
    EXPECT_GT(CoveredShare(shot, 0, png, true), 0.99) << example;
    EXPECT_GT(CoveredShare(shot, 160, png, false), 0.99) << example;
  }
}

// Every example loads and draws without an error.
class Examples : public RenderProgram, public testing::WithParamInterface<std::string> {};

TEST_P(Examples, LoadAndDraw) {
  const fs::path params = fs::path(LSYS_EXAMPLES_DIR) / (GetParam() + ".dat");
  const Result result = Run({"--params", params.string(), "--stats", "-o", File("f.png").string()});
  ASSERT_EQ(result.Status, 0) << result.Err;
  EXPECT_EQ(result.Err, "");
  EXPECT_EQ(result.Out.find("\"segments\":0,"), std::string::npos) << result.Out;
  EXPECT_TRUE(fs::exists(File("f.png")));
}

// scripts/gallery.sh was run after the example was added.
TEST_P(Examples, AreInTheGallery) {
  const fs::path gallery = fs::path(LSYS_EXAMPLES_DIR).parent_path() / "docs" / "gallery";
  EXPECT_TRUE(fs::exists(gallery / (GetParam() + ".png")));
  const std::vector<std::uint8_t> readme = render_test::ReadBytes(gallery / "README.md");
  const std::string text(readme.begin(), readme.end());
  EXPECT_NE(text.find("<img src=\"" + GetParam() + ".png\""), std::string::npos);
}

std::vector<std::string> ExampleNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(LSYS_EXAMPLES_DIR)) {
    if (entry.path().extension() == ".dat") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

INSTANTIATE_TEST_SUITE_P(All, Examples, testing::ValuesIn(ExampleNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
