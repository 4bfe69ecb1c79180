// lsystem-render's interface as other tools drive it: options, defaults, the
// statistics line, the BMP output and the exit statuses.
#include "cli/RenderProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/PictureJobs.h"
#include "cli/RenderOptions.h"
#include "runtime/Bitmap8.h"
#include "tests/runtime/ScratchFolder.h"

namespace {

// Calls the renderer in process and checks what successful runs produce, along with what a failed
// run leaves behind. Render keeps the status and both streams of one run in a Result. ReadBytes
// and IndexAt then look up pixels in a written BMP, while StatsWithoutTimes cuts a statistics line
// down to the part that can be compared as text. Tests that write pictures do so in a scratch
// folder of their own and check the status before they read the file.
struct Result {
  int Status;
  std::string Out, Err;
};

// Uses the overload without an input stream. The views borrow from args, which as a by-value
// parameter lives until the function returns.
Result Render(std::vector<std::string> args) {
  const std::vector<std::string_view> views(args.begin(), args.end());
  std::ostringstream out, err;
  const int status = cli::RunRenderProgram(views, out, err);
  return {status, out.str(), err.str()};
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The palette index at (x, y) of a 400 x 400 BMP written by the renderer.
std::uint8_t IndexAt(const std::vector<std::uint8_t>& bmp, int x, int y) {
  // The pixels start after the 14-byte file header, the 40-byte info header and 256 palette
  // entries of 4 bytes, 1078 in all. Rows are stored bottom up, and 400 is a multiple of 4, so
  // they have no padding: (0, 399) is at 1078 and (0, 0) at 1078 + 399 * 400 = 160678.
  return bmp[1078 + std::size_t(399 - y) * 400 + std::size_t(x)];
}

// Also drops the closing brace and line break; a line without that key comes back whole, as substr
// takes npos for the end.
std::string StatsWithoutTimes(const std::string& line) { return line.substr(0, line.find(",\"seconds\"")); }

TEST(RenderProgramTest, DefaultFigureStatistics) {
  const Result r = Render({"--stats", "--depth", "5"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(StatsWithoutTimes(r.Out),
            "{\"moves\":7920,\"segments\":7920,\"minx\":-11.590169943749475,\"maxx\":11.899186938124426,"
            "\"miny\":-12.086220160411221,\"maxy\":12.086220160411226");
  EXPECT_NE(r.Out.find(",\"measure_seconds\":"), std::string::npos);
  EXPECT_NE(r.Out.find(",\"draw_seconds\":"), std::string::npos);
  EXPECT_EQ(r.Out.back(), '\n');
  EXPECT_EQ(r.Out.find('\n'), r.Out.size() - 1);
}

TEST(RenderProgramTest, WithoutAnOutputTheDrawRunsAtThePicturesSize) {
  // --stats alone times the Draw on a canvas as large as the picture would be.
  cli::RenderOptions options;
  options.CanvasSize = 1000;
  const auto job = cli::MakePictureJob(options);
  ASSERT_NE(job->Target().DirectBitmap(), nullptr);
  EXPECT_EQ(job->Target().DirectBitmap()->Width(), 1000);
  EXPECT_EQ(job->Target().DirectBitmap()->Height(), 1000);
}

TEST(RenderProgramTest, WritesTheCanvasAsBmp) {
  const ScratchFolder folder;
  const std::string path = folder / "default.bmp";
  const Result r = Render({"-o", path});
  ASSERT_EQ(r.Status, 0) << r.Err;
  const std::vector<std::uint8_t> bmp = ReadBytes(path);
  // The 1078 bytes before the pixels plus 400 * 400; this also keeps IndexAt within the vector
  // below.
  ASSERT_EQ(bmp.size(), 161078u);
  const std::uint8_t black = rtl::Bitmap8::NearestIndex(rtl::clBlack);
  const std::uint8_t white = rtl::Bitmap8::NearestIndex(rtl::clWhite);
  const std::uint8_t blue = rtl::Bitmap8::NearestIndex(rtl::clBlue);
  for (int i = 0; i < 400; ++i) {
    EXPECT_EQ(IndexAt(bmp, i, 0), black);
    EXPECT_EQ(IndexAt(bmp, i, 399), black);
    EXPECT_EQ(IndexAt(bmp, 0, i), black);
    EXPECT_EQ(IndexAt(bmp, 399, i), black);
  }
  EXPECT_EQ(IndexAt(bmp, 1, 1), white);
  EXPECT_EQ(IndexAt(bmp, 398, 398), white);
  int figure = 0;
  for (int y = 1; y < 399; ++y)
    for (int x = 1; x < 399; ++x) {
      const std::uint8_t index = IndexAt(bmp, x, y);
      EXPECT_TRUE(index == white || index == blue) << x << "," << y;
      figure += index == blue;
    }
  EXPECT_GT(figure, 1000);
  // Mode 1 draws the same pixels.
  const std::string modeOne = folder / "mode1.bmp";
  ASSERT_EQ(Render({"--mode", "1", "-o", modeOne}).Status, 0);
  EXPECT_EQ(ReadBytes(modeOne), bmp);
}

TEST(RenderProgramTest, ColourSeedAndNoise) {
  const ScratchFolder folder;
  const std::string orange = folder / "orange.bmp";
  ASSERT_EQ(Render({"--color", "FF8000", "--depth", "3", "-o", orange}).Status, 0);
  const std::vector<std::uint8_t> bmp = ReadBytes(orange);
  const std::uint8_t nearest = rtl::Bitmap8::NearestIndex(rtl::RGBColor(255, 128, 0));
  bool found = false;
  for (int y = 1; y < 399 && !found; ++y)
    for (int x = 1; x < 399 && !found; ++x) found = IndexAt(bmp, x, y) == nearest;
  EXPECT_TRUE(found);

  auto noisy = [](const std::string& seed) {
    return StatsWithoutTimes(Render({"--noise", "0.2", "--seed", seed, "--depth", "3", "--stats"}).Out);
  };
  // The first check alone would pass if --noise were ignored; the second shows that the seed
  // reaches the figure.
  EXPECT_EQ(noisy("42"), noisy("42"));
  EXPECT_NE(noisy("42"), noisy("43"));
}

struct OptionCase {
  const char* Name;
  std::vector<std::string> Args;
  std::string Stats;  // up to the box
};

class RenderOptionTest : public testing::TestWithParam<OptionCase> {};

TEST_P(RenderOptionTest, FieldsAreTakenAsTheWindowHoldsThem) {
  std::vector<std::string> args = GetParam().Args;
  args.push_back("--stats");
  const Result r = Render(args);
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(StatsWithoutTimes(r.Out), GetParam().Stats);
}

// An empty box reads 10000 to -10000, the values left when no move is made. Depth 99 gives a
// height of 6.103515625e-05, which is 0.5 to the 14th power, so it was taken as 14. In
// RulesFillTheFieldsInOrder both lines define the same letter, whatever its case, and the later
// one wins: ff gives two steps and maxy 2. A start of 0 heads along +y; in the last row 90
// therefore runs along +x, and the turn of 90 then goes to y = -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderOptionTest,
    testing::Values(
        OptionCase{"DepthClampedBelow",
                   {"--depth", "-5"},
                   "{\"moves\":0,\"segments\":0,\"minx\":10000,\"maxx\":-10000,\"miny\":10000,\"maxy\":-10000"},
        OptionCase{"DepthClampedAbove",
                   {"--axiom", "F", "--rule", "", "--scale", "0.5", "--depth", "99", "--start", "0"},
                   "{\"moves\":1,\"segments\":1,\"minx\":0,\"maxx\":0,\"miny\":0,\"maxy\":6.103515625e-05"},
        OptionCase{"OneRuleEmptiesTheOthers",
                   {"--rule", "F="},
                   "{\"moves\":0,\"segments\":0,\"minx\":10000,\"maxx\":-10000,\"miny\":10000,\"maxy\":-10000"},
        OptionCase{"RulesFillTheFieldsInOrder",
                   {"--axiom", "a", "--rule", "a=f", "--rule", "A=ff", "--depth", "1", "--start", "0"},
                   "{\"moves\":2,\"segments\":2,\"minx\":0,\"maxx\":0,\"miny\":0,\"maxy\":2"},
        OptionCase{"TextsAsTheFieldsHoldThem",
                   {"--axiom", " F+F ", "--rule", "", "--depth", "0", "--start", " 90 ", "--turn", "+9e1"},
                   // x87 fcos of the double nearest pi/2, and 1 + sin(pi - 2^-53 pi) rounded up
                   "{\"moves\":2,\"segments\":2,\"minx\":0,\"maxx\":1.0000000000000002,"
                   "\"miny\":-0.9999999999999999,\"maxy\":6.123031769111886e-17"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(RenderProgramTest, ADrawErrorWritesNoPictureAndKeepsTheOldOne) {
  const ScratchFolder folder;
  // Each format goes through both situations: no file yet, and then a good picture from the
  // --depth 2 run that must survive the same failure.
  for (const char* name : {"failing.bmp", "failing.svg", "failing.png"}) {
    const std::string path = folder / name;
    // A scale of 0 at depth 1 makes every step zero, so fitting the figure divides by its zero
    // extent.
    const std::vector<std::string> failing = {"--axiom", "f", "--rule", "", "--scale", "0", "--depth", "1", "-o", path};
    Result r = Render(failing);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "lsystem-render: 0 による浮動小数点数除算.\n");
    EXPECT_FALSE(std::filesystem::exists(path)) << name;
    ASSERT_EQ(Render({"--depth", "2", "-o", path}).Status, 0);
    const std::vector<std::uint8_t> old = ReadBytes(path);
    r = Render(failing);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(ReadBytes(path), old) << name;
  }
}

TEST(RenderProgramTest, AnUnwritableFileFails) {
  const Result r = Render({"--depth", "1", "-o", "/nonexistent-folder/f.bmp"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("/nonexistent-folder/f.bmp"), std::string::npos);
}

}  // namespace
