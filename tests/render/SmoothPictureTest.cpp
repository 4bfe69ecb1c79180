// The renderer's smooth pictures and animations as users ask for them: line
// width and antialiasing against the aliased picture, the background, the
// frames of an animation, and the options a format cannot carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/PictureJobs.h"
#include "cli/RenderOptions.h"
#include "tests/render/PictureDecode.h"
#include "tests/render/RenderFixture.h"

namespace {

using render_test::RenderProgram;
using render_test::RgbaPicture;

const std::uint8_t* PixelAt(const RgbaPicture& picture, int x, int y) {
  return picture.Pixels.data() + (std::size_t(y) * std::size_t(picture.Width) + std::size_t(x)) * 4;
}

// Something of a line lies on the pixel: it is not the white ground.
bool Covered(const RgbaPicture& picture, int x, int y) {
  const std::uint8_t* p = PixelAt(picture, x, y);
  return p[0] != 255 || p[1] != 255 || p[2] != 255;
}

struct Segment {
  double X1, Y1, X2, Y2;
};

// The fitted lines of a figure, read from its SVG: the polylines' points in
// canvas coordinates, pixel centres at half units.
std::vector<Segment> SvgSegments(const std::string& svg) {
  std::vector<Segment> segments;
  for (std::size_t at = svg.find("points=\""); at != std::string::npos; at = svg.find("points=\"", at)) {
    at += 8;
    const std::size_t end = svg.find('"', at);
    std::vector<double> numbers;
    const char* p = svg.c_str() + at;
    while (p < svg.c_str() + end) {
      char* next = nullptr;
      numbers.push_back(std::strtod(p, &next));
      p = next + 1;  // past ',' or ' '
    }
    for (std::size_t i = 2; i + 1 < numbers.size(); i += 2)
      segments.push_back({numbers[i - 2], numbers[i - 1], numbers[i], numbers[i + 1]});
  }
  return segments;
}

double Distance(double x, double y, const Segment& s) {
  const double dx = s.X2 - s.X1, dy = s.Y2 - s.Y1;
  const double length2 = dx * dx + dy * dy;
  const double t = length2 == 0 ? 0 : std::clamp(((x - s.X1) * dx + (y - s.Y1) * dy) / length2, 0.0, 1.0);
  return std::hypot(x - s.X1 - t * dx, y - s.Y1 - t * dy);
}

struct CoverCase {
  std::vector<std::string> Figure;
  std::string Width;  // --line-width
};

class SmoothCover : public RenderProgram, public testing::WithParamInterface<CoverCase> {};

// Each pixel of the one-pixel aliased picture has coverage in the smooth one,
// and every covered pixel lies near a fitted line: a stroke of width W touches
// a pixel only when its centre is within W / 2 and half the pixel's diagonal.
TEST_P(SmoothCover, SmoothLinesCoverTheAliasedPixelsAndNothingFar) {
  std::vector<std::string> args = GetParam().Figure;
  args.push_back("--no-frame");
  const render_test::IndexedPicture aliased = render_test::DecodePng(Render(args, "aliased.png"));
  const std::vector<Segment> lines = SvgSegments([&] {
    const std::vector<std::uint8_t> bytes = Render(args, "lines.svg");
    return std::string(bytes.begin(), bytes.end());
  }());
  ASSERT_FALSE(lines.empty());
  args.insert(args.end(), {"--antialias", "--line-width", GetParam().Width});
  const std::vector<std::uint8_t> bytes = Render(args, "smooth.png");
  ASSERT_GT(bytes.size(), 26u);
  EXPECT_EQ(bytes[25], 2) << "colour type RGB";
  const RgbaPicture smooth = render_test::DecodePngRgba(bytes);
  ASSERT_EQ(smooth.Width, aliased.Width);
  const double reach = std::stod(GetParam().Width) / 2 + std::sqrt(0.5) + 1e-3;
  for (int y = 0; y < smooth.Height; ++y) {
    for (int x = 0; x < smooth.Width; ++x) {
      if (aliased.ColorAt(x, y) != rtl::clWhite) {
        ASSERT_TRUE(Covered(smooth, x, y)) << x << ", " << y;
      }
      if (!Covered(smooth, x, y)) continue;
      double nearest = INFINITY;
      for (const Segment& s : lines) nearest = std::min(nearest, Distance(x + 0.5, y + 0.5, s));
      ASSERT_LE(nearest, reach) << x << ", " << y;
    }
  }
}

const std::vector<std::string> kPlant = {"--axiom", "f", "--rule", "f=f[+f]f[-f]f", "--depth", "3", "--turn", "25.7"};
const std::vector<std::string> kRhombs = {"--depth", "2", "--size", "300"};

INSTANTIATE_TEST_SUITE_P(Figures, SmoothCover,
                         testing::Values(CoverCase{kPlant, "1"}, CoverCase{kPlant, "2.5"}, CoverCase{kRhombs, "1"},
                                         CoverCase{kRhombs, "4"}));

// "f+f" at depth 0: a line along the top of the fitted square, then down.
const std::vector<std::string> kRightThenDown = {"--axiom", "f+f", "--depth", "0", "--start", "90", "--turn", "90"};

// The coverage across the top line, far from its ends, adds up to its width.
double TopLineWidth(const RgbaPicture& picture) {
  const int x = picture.Width / 2;
  double sum = 0;
  for (int y = 1; y < picture.Height / 2; ++y) sum += (255 - PixelAt(picture, x, y)[0]) / 255.0;
  return sum;
}

struct WidthCase {
  int Size;
  double Width;
  const char* Stroke;  // the SVG's stroke-width
  bool Antialias;
};

class LineWidth : public RenderProgram, public testing::WithParamInterface<WidthCase> {};

// Smooth, the coverage across the line adds up to its width; aliased, whole
// pixels of the line colour do, within one, and no other colour shows.
TEST_P(LineWidth, ScalesWithTheCanvas) {
  const WidthCase c = GetParam();
  std::vector<std::string> args = kRightThenDown;
  args.insert(args.end(), {"--size", std::to_string(c.Size), "--line-width", std::to_string(c.Width)});
  if (c.Antialias) args.push_back("--antialias");
  const RgbaPicture picture = render_test::DecodePngRgba(Render(args, "f.png"));
  EXPECT_NEAR(TopLineWidth(picture), c.Width * c.Size / 400, c.Antialias ? 0.05 : 1.0);
  if (!c.Antialias) {
    for (int y = 0; y < picture.Height; ++y) {
      for (int x = 0; x < picture.Width; ++x) {
        const std::uint8_t* p = PixelAt(picture, x, y);
        const bool known = (p[0] == 255 && p[1] == 255 && p[2] == 255) || (p[0] == 0 && p[1] == 0);
        ASSERT_TRUE(known && (p[2] == 0 || p[2] == 255)) << x << ", " << y;
      }
    }
  }
  const std::vector<std::uint8_t> svg = Render(args, "f.svg");
  const std::string expected = std::string("stroke-width=\"") + c.Stroke + "\"";
  EXPECT_NE(std::string(svg.begin(), svg.end()).find(expected), std::string::npos) << expected;
}

INSTANTIATE_TEST_SUITE_P(Sizes, LineWidth,
                         testing::Values(WidthCase{400, 3.0, "3", true}, WidthCase{800, 3.0, "6", true},
                                         WidthCase{1000, 1.5, "3.75", true}, WidthCase{400, 4.0, "4", false},
                                         WidthCase{1200, 2.0, "6", false}));

// Aliased, a line thinner than a pixel still sets a pixel in every row it
// crosses, as the window's line does, rather than breaking into dots.
TEST_F(RenderProgram, ThinAliasedLinesStayUnbroken) {
  for (const char* width : {"0.5", "1"}) {
    const RgbaPicture picture = render_test::DecodePngRgba(
        Render({"--axiom", "f", "--depth", "0", "--start", "30", "--no-frame", "--size", "200", "--line-width", width},
               "thin.png"));
    for (int y = 6; y < picture.Height - 6; ++y) {
      bool row = false;
      for (int x = 0; x < picture.Width; ++x) row = row || Covered(picture, x, y);
      ASSERT_TRUE(row) << "--line-width " << width << ", row " << y;
    }
  }
}

TEST_F(RenderProgram, BackgroundFillsTheGroundOrLeavesItClear) {
  std::vector<std::string> args = kRightThenDown;
  args.insert(args.end(), {"--antialias", "--background", "none"});
  std::vector<std::uint8_t> bytes = Render(args, "clear.png");
  ASSERT_GT(bytes.size(), 26u);
  EXPECT_EQ(bytes[25], 6) << "colour type RGBA";
  RgbaPicture picture = render_test::DecodePngRgba(bytes);
  EXPECT_EQ(PixelAt(picture, 200, 200)[3], 0);   // ground
  EXPECT_EQ(PixelAt(picture, 0, 200)[3], 255);   // frame
  EXPECT_EQ(PixelAt(picture, 200, 10)[3], 255);  // line
  args.push_back("--no-frame");
  EXPECT_EQ(PixelAt(render_test::DecodePngRgba(Render(args, "bare.png")), 0, 200)[3], 0);
  const std::vector<std::uint8_t> svg = Render(args, "clear.svg");
  EXPECT_EQ(std::string(svg.begin(), svg.end()).find("<rect"), std::string::npos);

  args = kRightThenDown;
  args.insert(args.end(), {"--background", "102030"});
  picture = render_test::DecodePngRgba(Render(args, "dark.png"));
  const std::uint8_t* ground = PixelAt(picture, 200, 200);
  EXPECT_EQ(std::vector<int>(ground, ground + 4), (std::vector<int>{0x10, 0x20, 0x30, 255}));
  EXPECT_EQ(PixelAt(picture, 0, 0)[0], 0);
}

class SlabbedPicture : public RenderProgram, public testing::WithParamInterface<std::vector<std::string>> {
 protected:
  std::vector<std::uint8_t> Draw(const std::string& name, std::size_t slabBytes) const {
    std::vector<std::string> args = GetParam();
    args.insert(args.end(), {"-o", File(name).string()});
    const std::vector<std::string_view> views(args.begin(), args.end());
    std::istringstream in;
    std::ostringstream out;
    cli::DrawPicture(cli::ParseRenderOptions(views), in, out, slabBytes);
    return render_test::ReadBytes(File(name));
  }
};

// Drawn a slab of 7 rows at a time, one Draw per slab, the picture is the one
// drawn whole: no seam, and noise takes the same random numbers every time.
TEST_P(SlabbedPicture, IsThePictureDrawnWhole) {
  const int size = 203;
  const std::vector<std::uint8_t> whole = Draw("whole.png", cli::DefaultSlabBytes);
  const std::vector<std::uint8_t> slabs = Draw("slabs.png", std::size_t(size) * 7);
  ASSERT_GT(whole.size(), 100u);
  EXPECT_TRUE(whole == slabs);
}

INSTANTIATE_TEST_SUITE_P(Figures, SlabbedPicture,
                         testing::Values(std::vector<std::string>{"--depth", "4", "--size", "203", "--antialias"},
                                         std::vector<std::string>{"--depth", "3", "--size", "203", "--line-width", "9",
                                                                  "--noise", "0.3"},
                                         std::vector<std::string>{"--depth", "4", "--size", "203", "--antialias",
                                                                  "--background", "none", "--threads", "3"}));

class StillWebP : public RenderProgram, public testing::WithParamInterface<std::vector<std::string>> {};

// Without --animate a .webp is one still picture, the pixels of the PNG.
TEST_P(StillWebP, ShowsThePngPixels) {
  const RgbaPicture png = render_test::DecodePngRgba(Render(GetParam(), "f.png"));
  const std::vector<std::uint8_t> bytes = Render(GetParam(), "f.webp");
  ASSERT_GT(bytes.size(), 30u);
  EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "VP8L") << "a still lossless WebP";
  const render_test::Animation webp = render_test::DecodeWebPAnimation(bytes);
  ASSERT_EQ(webp.Frames.size(), 1u);
  ASSERT_EQ(webp.Frames[0].Width, png.Width);
  EXPECT_TRUE(webp.Frames[0].Pixels == png.Pixels);
}

INSTANTIATE_TEST_SUITE_P(Figures, StillWebP,
                         testing::Values(std::vector<std::string>{"--depth", "3", "--size", "333"},
                                         std::vector<std::string>{"--depth", "3", "--antialias", "--line-width", "2"},
                                         std::vector<std::string>{"--depth", "2", "--background", "none",
                                                                  "--antialias"}));

struct AnimationCase {
  std::vector<std::string> Figure;
  int Frames;
  int Fps;
  // Frames equal to the one before lengthen it: the pictures the file then
  // holds, and the frames the first one lasts.
  int Shown = Frames;
  int FirstLasts = 1;
};

class RenderAnimation : public RenderProgram, public testing::WithParamInterface<AnimationCase> {};

// The animation shows the frames asked for, at the speed asked for, grows
// towards the figure and ends on exactly the still picture.
TEST_P(RenderAnimation, EndsOnTheStillPicture) {
  const AnimationCase c = GetParam();
  const RgbaPicture still = render_test::DecodePngRgba(Render(c.Figure, "still.png"));
  std::vector<std::string> args = c.Figure;
  args.insert(args.end(), {"--animate", std::to_string(c.Frames), "--fps", std::to_string(c.Fps)});
  const render_test::Animation animation = render_test::DecodeWebPAnimation(Render(args, "drawing.webp"));
  ASSERT_EQ(int(animation.Frames.size()), c.Shown);
  // The finished figure stays a second longer.
  if (c.Frames > 1) {
    EXPECT_EQ(animation.EndTimes.back(), c.Frames * 1000 / c.Fps + 1000);
    EXPECT_EQ(animation.EndTimes[0], c.FirstLasts * 1000 / c.Fps);
    EXPECT_FALSE(animation.Frames.front().Pixels == still.Pixels);
  }
  const RgbaPicture& last = animation.Frames.back();
  ASSERT_EQ(last.Width, still.Width);
  EXPECT_TRUE(last.Pixels == still.Pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RenderAnimation,
    testing::Values(AnimationCase{{"--depth", "3"}, 12, 25},
                    AnimationCase{{"--depth", "3", "--no-frame", "--size", "250", "--color", "FF8000"}, 5, 10},
                    AnimationCase{{"--depth", "2", "--antialias", "--line-width", "2"}, 8, 25},
                    AnimationCase{{"--depth", "2", "--background", "none", "--antialias"}, 6, 50},
                    // More frames than segments: frames 1 to 3 show the first
                    // segment, 4 to 7 both.
                    AnimationCase{kRightThenDown, 7, 25, 2, 3}, AnimationCase{kRightThenDown, 1, 25}));

// The drawing pass stamps each pixel's first segment on threads as in order:
// every frame is the same.
TEST_F(RenderProgram, AnimationFramesAreTheSameOnThreadsAsInOrder) {
  std::vector<render_test::Animation> runs;
  for (const char* threads : {"1", "4"})
    runs.push_back(render_test::DecodeWebPAnimation(
        Render({"--depth", "8", "--threads", threads, "--animate", "20"}, "drawing.webp")));
  ASSERT_EQ(runs[0].Frames.size(), 20u);
  ASSERT_EQ(runs[1].Frames.size(), 20u);
  for (std::size_t k = 0; k < 20; ++k)
    EXPECT_TRUE(runs[0].Frames[k].Pixels == runs[1].Frames[k].Pixels) << "frame " << k;
}

struct RefusedCase {
  std::vector<std::string> Args;
  std::string File;
  std::string Message;  // the start of what the renderer says
};

class RenderRefused : public RenderProgram, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RenderRefused, IsBadUsageThatSaysWhyAndWritesNothing) {
  std::vector<std::string> args = GetParam().Args;
  args.insert(args.end(), {"-o", File(GetParam().File).string()});
  const render_test::Result result = Run(args);
  EXPECT_EQ(result.Status, 2) << result.Err;
  EXPECT_EQ(result.Err.rfind("lsystem-render: " + GetParam().Message, 0), 0u) << result.Err;
  EXPECT_FALSE(render_test::fs::exists(File(GetParam().File)));
}

const std::string kPaletteLines = " needs PNG, SVG or WebP: BMP and JPEG keep the window's one-pixel lines";
const std::string kPaletteGround = "--background needs PNG, SVG or WebP: BMP and JPEG";

INSTANTIATE_TEST_SUITE_P(
    Formats, RenderRefused,
    testing::Values(
        RefusedCase{{"--antialias"}, "f.bmp", "--antialias" + kPaletteLines},
        RefusedCase{{"--line-width", "2"}, "f.jpg", "--line-width" + kPaletteLines},
        RefusedCase{{"--line-width", "2", "--antialias", "--format", "jpg"}, "f.png", "--line-width" + kPaletteLines},
        RefusedCase{{"--background", "none"}, "f.bmp", kPaletteGround},
        RefusedCase{{"--background", "000000"}, "f.jpeg", kPaletteGround},
        RefusedCase{{"--animate", "10"}, "f.png", "--animate writes WebP"},
        RefusedCase{{"--animate", "10"}, "f.svg", "--animate writes WebP"},
        RefusedCase{{"--size", "5000"}, "f.webp", "WebP: the canvas may be up to --size 4096"},
        RefusedCase{{"--fps", "10"}, "f.png", "--fps needs --animate"},
        RefusedCase{{"--animate", "10", "--size", "5000"}, "f.webp", "--animate: the canvas may be up to"},
        RefusedCase{{"--animate", "0"}, "f.webp", "--animate: '0' is not between 1 and 10000"},
        RefusedCase{{"--animate", "x"}, "f.webp", "--animate: 'x' is not a whole number"},
        RefusedCase{{"--animate", "10", "--fps", "0"}, "f.webp", "--fps: '0' is not between 1 and 1000"},
        RefusedCase{{"--line-width", "0"}, "f.png", "--line-width: '0' is not a width"},
        RefusedCase{{"--line-width", "-1"}, "f.png", "--line-width: '-1' is not a width"},
        RefusedCase{{"--line-width", "nan"}, "f.png", "--line-width: 'nan' is not a width"},
        RefusedCase{{"--line-width", "401"}, "f.png", "--line-width: '401' is not a width"},
        RefusedCase{{"--background", "12345"}, "f.png", "--background: '12345' is not a colour RRGGBB or none"},
        RefusedCase{{"--background", "transparent"}, "f.png", "--background: 'transparent' is not"}));

}  // namespace
