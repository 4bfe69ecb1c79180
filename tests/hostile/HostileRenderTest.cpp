// The renderer on hostile arguments, parameter files and outputs: depths out
// of range are clamped, every error ends with its message, as the error box
// shows it, and status 1; a failed run leaves the picture file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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
  // "@PARAMS" is the parameter file, "@FOLDER" a folder, "@HUGE" a file of a
  // 400 MB axiom; they stand for the same in err and in the setting's input.
  std::vector<std::string> arguments;
  std::string params;  // the parameter file's bytes, when there is one
  int status;
  std::string outPart;                 // a part of the standard output, when the run succeeds
  std::string err;                     // the whole error output
  render_child::Setting setting = {};  // standard output elsewhere, a memory limit
  std::string picture = "";            // "@FOLDER/NAME" of -o: it must hold these bytes before and after
};

void PrintTo(const RenderCase& row, std::ostream* out) { *out << row.name; }

const std::string QuarterStepAtDepth14 = "\"maxy\":6.103515625e-05,";  // 0.5^14

std::vector<RenderCase> RenderCases() {
  const std::vector<std::string> smallFigure = {"--axiom", "f",       "--rule", "f=f",    "--start",
                                                "0",       "--scale", "0.5",    "--stats"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> arguments = smallFigure;
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  };
  return {
    {"DepthTwentyIsFourteen", with({"--depth", "20"}), "", 0, QuarterStepAtDepth14, ""},
        {"DepthMinusThreeIsZero", with({"--depth", "-3"}), "", 0, "\"maxy\":1,", ""},
        {"ParamsDepthTwentyIsFourteen",
         {"--params", "@PARAMS", "--stats"},
         ParamLines({"20", "0", "36", "0.5", "0.0", "f", "f=f", "", "", "", ""}),
         0,
         QuarterStepAtDepth14,
         ""},
        {"ParamsDepthMinusThreeIsZero",
         {"--params", "@PARAMS", "--stats"},
         ParamLines({"-3", "0", "36", "0.5", "0.0", "f", "f=f", "", "", "", ""}),
         0,
         "\"maxy\":1,",
         ""},
        {"ParamsMillionOpenBrackets",
         {"--params", "@PARAMS", "--stats"},
         ParamLines({"2", "90", "36", "1.0", "0.0", std::string(1000000, '[') + "f", "", "", "", "", ""}),
         0,
         "\"segments\":1,",
         ""},
        {"StepScale1e300",
         {"--scale", "1e300", "--depth", "3", "--stats"},
         "",
         1,
         "",
         "lsystem-render: 浮動小数点数のオーバーフロー.\n"},
        {"NoiseNan", {"--noise", "nan", "--stats"},
         "",         1,
         "",         "lsystem-render: --noise: 'nan' は浮動小数点数ではありません.\n"},
        {"ParamsFolder",
         {"--params", "@FOLDER", "--stats"},
         "",
         1,
         "",
         "lsystem-render: @FOLDER: ファイルへのアクセスが拒否されました.\n"},
        {"ParamsMissing",
         {"--params", "@FOLDER/missing.dat", "--stats"},
         "",
         1,
         "",
         "lsystem-render: @FOLDER/missing.dat: ファイルが見つかりません.\n"},
        {"ParamsFromAClosedInput",
         {"--params", "-", "--stats"},
         "",
         1,
         "",
         "lsystem-render: standard input: Bad file descriptor.\n",
         {.InputPath = "-"}},
        {"ParamsFromAFolderAsInput",
         {"--params", "-", "--stats"},
         "",
         1,
         "",
         "lsystem-render: standard input: Is a directory.\n",
         {.InputPath = "/"}},
        {"ParamsNotAnInteger",
         {"--params", "@PARAMS", "--stats"},
         ParamLines({"7.0"}),
         1,
         "",
         "lsystem-render: @PARAMS:1: '7.0' は整数ではありません.\n"},
        {"ParamsBadTurn",
         {"--params", "@PARAMS", "--stats"},
         ParamLines({"2", "90", "3 6"}),
         1,
         "",
         "lsystem-render: @PARAMS:3: '3 6' は浮動小数点数ではありません.\n"},
        // The first line of a program: one short line, its control bytes shown.
        {"ParamsBinary",
         {"--params", "@PARAMS", "--stats"},
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0\0\0\0\0",
                     15) +
             std::string(4000, 'x'),
         1,
         "",
         "lsystem-render: @PARAMS:1: '\\x7FELF\\x02\\x01\\x01\\x00\\x00\\x00\\x00\\x00...' は整数ではありません.\n"},
        {"FailedDrawKeepsTheBmp",
         {"--turn", "abc", "-o", "@FOLDER/keep.bmp"},
         "",
         1,
         "",
         "lsystem-render: --turn: 'abc' は浮動小数点数ではありません.\n",
         {},
         "@FOLDER/keep.bmp"},
        {"FailedDrawKeepsTheSvg",
         {"--axiom", "f", "--rule", "", "--scale", "0", "--depth", "1", "-o", "@FOLDER/keep.svg"},
         "",
         1,
         "",
         "lsystem-render: 0 による浮動小数点数除算.\n",
         {},
         "@FOLDER/keep.svg"},
        {"SvgLimitKeepsTheSvg",
         {"--svg-max-segments", "10", "-o", "@FOLDER/keep.svg"},
         "",
         1,
         "",
         "lsystem-render: 線分が SVG の上限 10 本を超えています.\n",
         {},
         "@FOLDER/keep.svg"},
        {"FailedDrawWritesNoPng",
         {"--start", "1e400", "-o", "@FOLDER/new.png"},
         "",
         1,
         "",
         "lsystem-render: --start: 浮動小数点数のオーバーフロー.\n"},
        {"StatsToAFullDisk",
         {"--depth", "1", "--stats"},
         "",
         1,
         "",
         "lsystem-render: standard output: No space left on device.\n",
         {.OutputPath = "/dev/full"}},
        {"StatsToAClosedOutput",
         {"--depth", "1", "--stats"},
         "",
         1,
         "",
         "lsystem-render: standard output: Bad file descriptor.\n",
         {.OutputPath = "-"}},
        {"PictureToAFullDisk",
         {"--size", "1000", "-o", "-", "--format", "bmp"},
         "",
         1,
         "",
         "lsystem-render: standard output: No space left on device.\n",
         {.OutputPath = "/dev/full"}},
        {"HelpToAFullDisk",
         {"--help"},
         "",
         1,
         "",
         "lsystem-render: standard output: No space left on device.\n",
         {.OutputPath = "/dev/full"}},
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // The 16384 canvas is drawn as a bit a pixel, the smooth one in slabs of
        // rows: neither is held whole, on one thread (on threads: below).
        {"CanvasUnderAMemoryLimit", {"--size", "16384", "-o", "@FOLDER/new.png"}, "", 0, "", "", {.MemoryKb = 256000}},
        {"SmoothCanvasUnderAMemoryLimit",
         {"--size", "16384", "--antialias", "--threads", "1", "-o", "@FOLDER/new.png"},
         "",
         0,
         "",
         "",
         {.MemoryKb = 256000}},
        // The frames of a smooth animation are taken as the pass draws them,
        // which keeps nothing of the pass (its 3.4 million segments took 72 MB).
        {"SmoothAnimationUnderAMemoryLimit",
         {"--depth", "9", "--antialias", "--animate", "2", "--threads", "1", "-o", "@FOLDER/new.webp"},
         "",
         0,
         "",
         "",
         {.MemoryKb = 120000}},
        {"SmoothCanvasBelowItsSlab",
         {"--size", "16384", "--antialias", "--threads", "1", "-o", "@FOLDER/keep.png"},
         "",
         1,
         "",
         "lsystem-render: メモリが不足しています.\n",
         {.MemoryKb = 150000},
         "@FOLDER/keep.png"},
        // Reading a parameter file that does not fit is an error like any other:
        // a 400 MB axiom under 300 MB, and an endless line.
        {"HugeAxiomFromStandardInput",
         {"--params", "-", "-o", "@FOLDER/keep.bmp"},
         "",
         1,
         "",
         "lsystem-render: standard input: メモリが不足しています.\n",
         {.InputPath = "@HUGE", .MemoryKb = 300000},
         "@FOLDER/keep.bmp"},
        {"HugeAxiomFromAFile",
         {"--params", "@HUGE", "-o", "@FOLDER/keep.bmp"},
         "",
         1,
         "",
         "lsystem-render: @HUGE: メモリが不足しています.\n",
         {.MemoryKb = 300000},
         "@FOLDER/keep.bmp"},
        {"EndlessLineFromStandardInput",
         {"--params", "-", "-o", "@FOLDER/keep.bmp"},
         "",
         1,
         "",
         "lsystem-render: standard input: メモリが不足しています.\n",
         {.InputPath = "/dev/zero", .MemoryKb = 300000},
         "@FOLDER/keep.bmp"},
#endif
  };
}

class HostileRenderTest : public ::testing::TestWithParam<RenderCase> {};

// A parameter file of a 400 MB axiom, a hole in the file that costs no disk.
void WriteHugeAxiom(const std::string& path) {
  const std::string head = ParamLines({"5", "90", "36", "1.0", "0.0"});
  ScratchFolder::Write(path, head);
  std::filesystem::resize_file(path, head.size() + (400u << 20));
  std::ofstream(path, std::ios::app | std::ios::binary) << ParamLines({"", "f=", "", "", "", ""});
}

TEST_P(HostileRenderTest, ClampsOrEndsWithTheMessage) {
  const RenderCase& row = GetParam();
  ScratchFolder folder;
  const std::string paramPath = folder / "params.dat", hugePath = folder / "huge.dat";
  if (!row.params.empty()) ScratchFolder::Write(paramPath, row.params);
  bool huge = false;
  auto resolve = [&](std::string text) {
    for (const auto& [name, path] : {std::pair<std::string, std::string>{"@PARAMS", paramPath},
                                     {"@HUGE", hugePath},
                                     {"@FOLDER", folder.Path().string()}})
      for (std::size_t at; (at = text.find(name)) != std::string::npos;) {
        text.replace(at, name.size(), path);
        huge |= name == "@HUGE";
      }
    return text;
  };
  std::vector<std::string> arguments;
  for (const std::string& argument : row.arguments) arguments.push_back(resolve(argument));
  render_child::Setting setting = row.setting;
  setting.InputPath = resolve(setting.InputPath);
  if (huge) WriteHugeAxiom(hugePath);
  const std::string picture = row.picture.empty() ? "" : resolve(row.picture);
  const std::string oldPicture = "the old picture, which must survive";
  if (!picture.empty()) ScratchFolder::Write(picture, oldPicture);
  const render_child::Run run = render_child::RunRender(arguments, setting);
  EXPECT_EQ(run.Status, row.status) << run.Err;
  EXPECT_EQ(run.Err, resolve(row.err));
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
    if (huge) expected.push_back("huge.dat");
    if (!picture.empty()) expected.push_back(std::filesystem::path(picture).filename().string());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.Names(), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, HostileRenderTest, ::testing::ValuesIn(RenderCases()),
                         [](const auto& info) { return std::string(info.param.name); });

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A smooth picture on threads under a limit on address space is drawn, on as
// many threads as have room, or ends with the message; never with a crash.
// Cairo cannot report running out while it takes a stroke's edges (8192 at
// depth 9 on four threads crashed from 198 to 238 MB).
class HostileSmoothThreads : public ::testing::TestWithParam<unsigned long> {};

TEST_P(HostileSmoothThreads, DrawOrEndWithTheMessage) {
  ScratchFolder folder;
  const std::string picture = folder / "new.png";
  const render_child::Run run = render_child::RunRender(
      {"--size", "8192", "--depth", "9", "--antialias", "--threads", "4", "-o", picture}, {.MemoryKb = GetParam()});
  if (run.Status == 0) {
    EXPECT_EQ(run.Err, "");
    EXPECT_TRUE(std::filesystem::exists(picture));
  } else {
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "lsystem-render: メモリが不足しています.\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, HostileSmoothThreads, ::testing::Values(150000, 206000, 238000));
#endif

}  // namespace
