// The renderer on hostile arguments and parameter files: depths out of range
// are clamped, every error ends with its message, as the error box shows it,
// and status 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/runtime/ScratchFolder.h"

namespace {

struct RenderRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string Drain(int fd) {
  std::string text;
  std::array<char, 65536> buffer;
  for (ssize_t count; (count = ::read(fd, buffer.data(), buffer.size())) > 0;) text.append(buffer.data(), count);
  ::close(fd);
  return text;
}

RenderRun Render(const std::vector<std::string>& arguments) {
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::close(out[0]);
    ::close(err[0]);
    std::vector<char*> argv{const_cast<char*>(RENDER_PATH)};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  RenderRun run;
  // stderr stays small; stdout is read first so a large one cannot block the child.
  run.out = Drain(out[0]);
  run.err = Drain(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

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
      {"ParamsNotAnInteger", {"--params", "@PARAMS"}, ParamLines({"7.0"}), 1, "", "'7.0' は整数ではありません.\n"},
  };
}

class HostileRenderTest : public ::testing::TestWithParam<RenderCase> {};

TEST_P(HostileRenderTest, ClampsOrEndsWithTheMessage) {
  const RenderCase& row = GetParam();
  ScratchFolder folder;
  const std::string paramPath = folder / "params.dat";
  if (!row.params.empty()) ScratchFolder::Write(paramPath, row.params);
  std::vector<std::string> arguments;
  for (std::string argument : row.arguments) {
    if (argument == "@PARAMS") argument = paramPath;
    if (argument.rfind("@FOLDER", 0) == 0) argument = folder.Path().string() + argument.substr(7);
    arguments.push_back(argument);
  }
  const bool usesParams = std::find(row.arguments.begin(), row.arguments.end(), "--params") != row.arguments.end();
  if (usesParams && Render({"--params"}).status == 2 && Render({"--params", folder / "none"}).status == 2) {
    GTEST_SKIP() << "this renderer has no --params";
  }
  const RenderRun run = Render(arguments);
  EXPECT_EQ(run.status, row.status) << run.err;
  EXPECT_EQ(run.err, row.err);
  if (!row.outPart.empty()) {
    EXPECT_NE(run.out.find(row.outPart), std::string::npos) << run.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, HostileRenderTest, ::testing::ValuesIn(RenderCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
