// The renderer on hostile arguments, parameter files and outputs: depths out
// of range are clamped, every error ends with its message, as the error box
// shows it, and status 1; a failed run leaves the picture file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/cli/RenderChild.h"
#include "tests/runtime/ScratchFolder.h"

namespace {

std::string ParamLines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\r\n";
  return bytes;
}

struct RenderCase {
  const char* name;
  std::vector<std::string> arguments;  // "@PARAMS" is the parameter file, "@FOLDER" a folder
  std::string params;                  // the parameter file's bytes, when there is one
  int status;
  std::string outPart;  // a part of the standard output, when the run succeeds
  std::string err;      // the whole error output
  render_child::Setting setting = {};  // standard output elsewhere, a memory limit
  std::string picture = "";            // "@FOLDER/NAME" of -o: it must hold these bytes before and after
};

void PrintTo(const RenderCase& row, std::ostream* out) { *out << row.name; }

const std::string QuarterStepAtDepth14 = "\"maxy\":6.103515625e-05,";  // 0.5^14

std::vector<RenderCase> RenderCases() {
  const std::vector<std::string> smallFigure = {"--axiom", "f", "--rule", "f=f", "--start", "0", "--scale", "0.5", "--stats"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> arguments = smallFigure;
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  };
  return {
      {"DepthTwentyIsFourteen", with({"--depth", "20"}), "", 0, QuarterStepAtDepth14, ""},
      {"DepthMinusThreeIsZero", with({"--depth", "-3"}), "", 0, "\"maxy\":1,", ""},
      {"ParamsDepthTwentyIsFourteen", {"--params", "@PARAMS", "--stats"},
       ParamLines({"20", "0", "36", "0.5", "0.0", "f", "f=f", "", "", "", ""}), 0, QuarterStepAtDepth14, ""},
      {"ParamsDepthMinusThreeIsZero", {"--params", "@PARAMS", "--stats"},
       ParamLines({"-3", "0", "36", "0.5", "0.0", "f", "f=f", "", "", "", ""}), 0, "\"maxy\":1,", ""},
      {"ParamsMillionOpenBrackets", {"--params", "@PARAMS", "--stats"},
       ParamLines({"2", "90", "36", "1.0", "0.0", std::string(1000000, '[') + "f", "", "", "", "", ""}), 0,
       "\"segments\":1,", ""},
      {"StepScale1e300", {"--scale", "1e300", "--depth", "3"}, "", 1, "", "浮動小数点数のオーバーフロー.\n"},
      {"NoiseNan", {"--noise", "nan"}, "", 1, "", "'nan' は浮動小数点数ではありません.\n"},
      {"ParamsFolder", {"--params", "@FOLDER"}, "", 1, "", "ファイルへのアクセスが拒否されました.\n"},
      {"ParamsMissing", {"--params", "@FOLDER/missing.dat"}, "", 1, "", "ファイルが見つかりません.\n"},
      {"ParamsFromAClosedInput", {"--params", "-"}, "", 1, "", "lsystem-render: standard input: Bad file descriptor.\n",
       {.InputPath = "-"}},
      {"ParamsFromAFolderAsInput", {"--params", "-"}, "", 1, "", "lsystem-render: standard input: Is a directory.\n",
       {.InputPath = "/"}},
      {"ParamsNotAnInteger", {"--params", "@PARAMS"}, ParamLines({"7.0"}), 1, "", "'7.0' は整数ではありません.\n"},
      {"FailedDrawKeepsTheBmp", {"--turn", "abc", "-o", "@FOLDER/keep.bmp"}, "", 1, "",
       "'abc' は浮動小数点数ではありません.\n", {}, "@FOLDER/keep.bmp"},
      {"FailedDrawKeepsTheSvg", {"--axiom", "f", "--rule", "", "--scale", "0", "--depth", "1", "-o", "@FOLDER/keep.svg"},
       "", 1, "", "0 による浮動小数点数除算.\n", {}, "@FOLDER/keep.svg"},
      {"SvgLimitKeepsTheSvg", {"--svg-max-segments", "10", "-o", "@FOLDER/keep.svg"}, "", 1, "",
       "線分が SVG の上限 10 本を超えています.\n", {}, "@FOLDER/keep.svg"},
      {"FailedDrawWritesNoPng", {"--start", "1e400", "-o", "@FOLDER/new.png"}, "", 1, "", "浮動小数点数のオーバーフロー.\n"},
      {"StatsToAFullDisk", {"--depth", "1", "--stats"}, "", 1, "",
       "lsystem-render: standard output: No space left on device.\n", {.OutputPath = "/dev/full"}},
      {"StatsToAClosedOutput", {"--depth", "1", "--stats"}, "", 1, "",
       "lsystem-render: standard output: Bad file descriptor.\n", {.OutputPath = "-"}},
      {"PictureToAFullDisk", {"--size", "1000", "-o", "-", "--format", "bmp"}, "", 1, "",
       "lsystem-render: standard output: No space left on device.\n", {.OutputPath = "/dev/full"}},
      {"HelpToAFullDisk", {"--help"}, "", 1, "", "lsystem-render: standard output: No space left on device.\n",
       {.OutputPath = "/dev/full"}},
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
      // The 16384 canvas alone takes 256 MB.
      {"CanvasUnderAMemoryLimit", {"--size", "16384", "-o", "@FOLDER/keep.bmp"}, "", 1, "", "メモリが不足しています.\n",
       {.MemoryKb = 200000}, "@FOLDER/keep.bmp"},
      {"SmoothCanvasUnderAMemoryLimit", {"--size", "16384", "--antialias", "-o", "@FOLDER/keep.png"}, "", 1, "",
       "メモリが不足しています.\n", {.MemoryKb = 300000}, "@FOLDER/keep.png"},
#endif
  };
}

class HostileRenderTest : public ::testing::TestWithParam<RenderCase> {};

TEST_P(HostileRenderTest, ClampsOrEndsWithTheMessage) {
  const RenderCase& row = GetParam();
  ScratchFolder folder;
  const std::string paramPath = folder / "params.dat";
  if (!row.params.empty()) ScratchFolder::Write(paramPath, row.params);
  auto resolve = [&](std::string argument) {
    if (argument == "@PARAMS") argument = paramPath;
    if (argument.rfind("@FOLDER", 0) == 0) argument = folder.Path().string() + argument.substr(7);
    return argument;
  };
  std::vector<std::string> arguments;
  for (const std::string& argument : row.arguments) arguments.push_back(resolve(argument));
  const std::string picture = row.picture.empty() ? "" : resolve(row.picture);
  const std::string oldPicture = "the old picture, which must survive";
  if (!picture.empty()) ScratchFolder::Write(picture, oldPicture);
  const render_child::Run run = render_child::RunRender(arguments, row.setting);
  EXPECT_EQ(run.Status, row.status) << run.Err;
  EXPECT_EQ(run.Err, row.err);
  if (!row.outPart.empty()) {
    EXPECT_NE(run.Out.find(row.outPart), std::string::npos) << run.Out;
  }
  if (!picture.empty()) {
    EXPECT_EQ(ScratchFolder::Read(picture), oldPicture);
  }
  // A failed run leaves nothing beside the picture: no new file, no temporary file.
  if (row.status != 0) {
    std::vector<std::string> expected;
    if (!row.params.empty()) expected.push_back("params.dat");
    if (!picture.empty()) expected.push_back(std::filesystem::path(picture).filename().string());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.Names(), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, HostileRenderTest, ::testing::ValuesIn(RenderCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
