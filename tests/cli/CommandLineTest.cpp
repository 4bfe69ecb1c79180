// lsystem-render as a command-line tool, run as a program: for each command
// line, the exit status, the stream that speaks first and its first line.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/RenderOptions.h"
#include "tests/cli/RenderChild.h"

namespace {

enum class Stream { Out, Err };

struct CommandCase {
  const char* Name;
  std::vector<std::string> Args;
  int Status;
  Stream Speaks;          // the other stream stays empty
  std::string FirstLine;  // the start of that stream's first line
  std::string Locale = "";  // LC_ALL; empty: C
  std::string Input = "";   // standard input
};

void PrintTo(const CommandCase& row, std::ostream* out) { *out << row.Name; }

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool LocaleAvailable(const std::string& name) {
  if (name.empty()) return true;
  if (const char* path = std::getenv("LSYS_TEST_LOCPATH")) ::setenv("LOCPATH", path, 1);
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  const bool available = std::setlocale(LC_NUMERIC, name.c_str()) != nullptr;
  std::setlocale(LC_NUMERIC, saved.c_str());
  return available;
}

class CommandLine : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandLine, StatusStreamAndFirstLine) {
  const CommandCase& c = GetParam();
  if (!LocaleAvailable(c.Locale)) GTEST_SKIP() << "no " << c.Locale << " locale";
  const render_child::Run run = render_child::RunRender(c.Args, {c.Locale, c.Input});
  EXPECT_EQ(run.Status, c.Status) << run.Err;
  const std::string& spoken = c.Speaks == Stream::Out ? run.Out : run.Err;
  const std::string& silent = c.Speaks == Stream::Out ? run.Err : run.Out;
  EXPECT_EQ(FirstLine(spoken).substr(0, c.FirstLine.size()), c.FirstLine) << spoken;
  EXPECT_EQ(silent, "");
  // A usage error also says where the help is.
  if (c.Status == 2) {
    EXPECT_EQ(spoken.substr(spoken.find('\n') + 1), "Try 'lsystem-render --help' for more information.\n");
  }
}

const std::string Koch = FileText(LSYS_EXAMPLES_DIR "/koch-snowflake.dat");
const std::string KochStats = "{\"moves\":768,\"segments\":768,\"minx\":0,\"maxx\":81,";
// The default figure at depth 2 with a turn of 1.5 degrees.
const std::string TurnOneAndAHalf = "{\"moves\":90,\"segments\":90,\"minx\":0,\"maxx\":11.929899425592684,";
const std::vector<std::string> TurnDepth2 = {"--depth", "2", "--stats", "--turn"};

std::vector<std::string> With(std::vector<std::string> args, const std::string& last) {
  args.push_back(last);
  return args;
}

constexpr auto Out = Stream::Out;
constexpr auto Err = Stream::Err;

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    testing::Values(
        CommandCase{"Help", {"--help"}, 0, Out, "Usage: lsystem-render [OPTION]..."},
        CommandCase{"ShortHelp", {"-h"}, 0, Out, "Usage: lsystem-render [OPTION]..."},
        CommandCase{"HelpEndsTheReading", {"--help", "--frobnicate"}, 0, Out, "Usage: lsystem-render"},
        CommandCase{"Version", {"--version"}, 0, Out, "lsystem-render " LSYS_VERSION},
        CommandCase{"ValueAfterEquals", {"--depth=2", "--turn=1.5", "--stats"}, 0, Out, TurnOneAndAHalf},
        CommandCase{"EmptyValueAfterEquals", {"--noise=", "--stats"}, 1, Err, "'' は浮動小数点数ではありません."},
        CommandCase{"PngToStandardOutput", {"-o", "-", "--format", "png", "--depth", "1"}, 0, Out, "\x89PNG\r"},
        CommandCase{"SvgToStandardOutput", {"--output=-", "--format=svg", "--depth", "1"}, 0, Out, "<?xml version="},
        CommandCase{"PngToDevStdout", {"-o", "/dev/stdout", "--format", "png", "--depth", "1"}, 0, Out, "\x89PNG\r"},
        CommandCase{"ShortOptionValueAttached", {"-o-", "--format", "bmp"}, 0, Out, "BM"},
        CommandCase{"ShortSwitchWithValue", {"-hx"}, 2, Err, "lsystem-render: -h takes no value"},
        CommandCase{"FormatWinsOverTheExtension", {"-o", "-", "--format", "bmp"}, 0, Out, "BM"},
        CommandCase{"ParamsFromStandardInput", {"--params", "-", "--stats"}, 0, Out, KochStats, "", Koch},
        CommandCase{"OptionsOverrideStandardInput", {"--params", "-", "--depth", "0", "--stats"}, 0, Out,
                    "{\"moves\":3,", "", Koch},
        CommandCase{"DecimalCommaExample", {"--params", LSYS_EXAMPLES_DIR "/koch-snowflake.dat", "--stats"}, 0, Out,
                    KochStats, "de_DE.UTF-8"},
        CommandCase{"PointUnderDecimalComma", With(TurnDepth2, "1.5"), 0, Out, TurnOneAndAHalf, "de_DE.UTF-8"},
        CommandCase{"CommaUnderDecimalComma", With(TurnDepth2, "1,5"), 0, Out, TurnOneAndAHalf, "de_DE.UTF-8"},
        CommandCase{"BothSeparators", With(TurnDepth2, "1.000,5"), 1, Err, "'1.000,5' は浮動小数点数ではありません.",
                    "de_DE.UTF-8"},
        CommandCase{"TwoPoints", With(TurnDepth2, "1.000.5"), 1, Err, "'1.000.5' は浮動小数点数ではありません.",
                    "de_DE.UTF-8"},
        CommandCase{"ThousandsSeparatorIsNoDecimal", With(TurnDepth2, "1,5"), 1, Err,
                    "'1,5' は浮動小数点数ではありません.", "en_US.UTF-8"},
        CommandCase{"CommaInTheCLocale", With(TurnDepth2, "1,5"), 1, Err, "'1,5' は浮動小数点数ではありません."},
        CommandCase{"LineWidthCommaUnderDecimalComma", {"--line-width", "1,5", "-o", "-", "--format", "png"}, 0, Out,
                    "\x89PNG\r", "de_DE.UTF-8"},
        CommandCase{"LineWidthCommaInTheCLocale", {"--line-width", "1,5", "-o", "-", "--format", "png"}, 2, Err,
                    "lsystem-render: --line-width: '1,5' is not a width"},
        CommandCase{"UnknownOption", {"--frobnicate"}, 2, Err, "lsystem-render: unknown option '--frobnicate'"},
        CommandCase{"UnknownOptionWithValue", {"--frob=1"}, 2, Err, "lsystem-render: unknown option '--frob'"},
        CommandCase{"StrayArgument", {"figure.bmp"}, 2, Err, "lsystem-render: unexpected argument 'figure.bmp'"},
        CommandCase{"MissingValue", {"--depth"}, 2, Err, "lsystem-render: --depth needs a value N"},
        CommandCase{"SwitchWithValue", {"--stats=yes"}, 2, Err, "lsystem-render: --stats takes no value"},
        CommandCase{"SwitchFollowedByAWord", {"--no-frame", "yes"}, 2, Err, "lsystem-render: unexpected argument 'yes'"},
        CommandCase{"DepthNotANumber", {"--depth", "abc"}, 2, Err, "lsystem-render: --depth: 'abc' is not a whole number"},
        CommandCase{"ModeTwo", {"--mode", "2"}, 2, Err, "lsystem-render: --mode: '2' is not 0 or 1"},
        CommandCase{"ShortColour", {"--color", "FFF"}, 2, Err, "lsystem-render: --color: 'FFF' is not a colour RRGGBB"},
        CommandCase{"ColourNotHex", {"--color", "GG0000"}, 2, Err, "lsystem-render: --color: 'GG0000' is not a colour"},
        CommandCase{"SignedColour", {"--color", "-00001"}, 2, Err, "lsystem-render: --color: '-00001' is not a colour"},
        CommandCase{"NegativeSeed", {"--seed", "-1"}, 2, Err, "lsystem-render: --seed: '-1' is not a whole number"},
        CommandCase{"EmptySeed", {"--seed", ""}, 2, Err, "lsystem-render: --seed: '' is not a whole number"},
        CommandCase{"SeedTooLarge", {"--seed", "4294967296"}, 2, Err,
                    "lsystem-render: --seed: '4294967296' is not between 0 and 4294967295"},
        CommandCase{"SizeTooLarge", {"--size", "20000"}, 2, Err, "lsystem-render: --size: '20000' is not between 1 and 16384"},
        CommandCase{"SizeZero", {"--size", "0"}, 2, Err, "lsystem-render: --size: '0' is not between 1 and 16384"},
        CommandCase{"SizeNegative", {"--size=-400"}, 2, Err, "lsystem-render: --size: '-400' is not between 1 and 16384"},
        CommandCase{"SizeWithUnit", {"--size", "4x"}, 2, Err, "lsystem-render: --size: '4x' is not a whole number"},
        CommandCase{"SizePlus", {"--size", "+400"}, 2, Err, "lsystem-render: --size: '+400' is not a whole number"},
        CommandCase{"SvgLimitNegative", {"--svg-max-segments", "-1"}, 2, Err,
                    "lsystem-render: --svg-max-segments: '-1' is not a whole number"},
        CommandCase{"ThreadsNegative", {"--threads", "-1"}, 2, Err, "lsystem-render: --threads: '-1' is not a whole number"},
        CommandCase{"UnknownExtension", {"-o", "out.gif"}, 2, Err,
                    "lsystem-render: -o: 'out.gif' has no known extension"},
        CommandCase{"NoExtension", {"-o", "figure"}, 2, Err, "lsystem-render: -o: 'figure' has no known extension"},
        CommandCase{"EmptyOutput", {"-o", ""}, 2, Err, "lsystem-render: -o: the file name is empty"},
        CommandCase{"StandardOutputWithoutFormat", {"-o", "-"}, 2, Err,
                    "lsystem-render: -o -: standard output needs --format bmp|jpg|png|svg"},
        CommandCase{"StatsBesideAPictureOnStandardOutput", {"-o", "-", "--format", "png", "--stats"}, 2, Err,
                    "lsystem-render: --stats: standard output already takes the picture of -o -"},
        CommandCase{"UnknownFormat", {"-o", "f.png", "--format", "gif"}, 2, Err,
                    "lsystem-render: --format: 'gif' is not one of bmp|jpg|png|svg"},
        CommandCase{"FormatWithoutOutput", {"--format", "png"}, 2, Err,
                    "lsystem-render: --format: no picture is written without -o"},
        CommandCase{"SixRules", {"--rule", "a", "--rule", "b", "--rule", "c", "--rule", "d", "--rule", "e", "--rule", "f"},
                    2, Err, "lsystem-render: --rule: at most 5 rules, 'f' is the 6th"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace

namespace {

// The README shows the options as --help prints them, indented as a code block
// between two markers.
TEST(CommandLineHelp, IsTheReadmes) {
  const std::string readme = FileText(LSYS_SOURCE_DIR "/README.md");
  const std::string begin = "<!-- lsystem-render --help -->\n", end = "<!-- end of --help -->";
  const std::size_t from = readme.find(begin), to = readme.find(end);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  std::string shown;
  std::istringstream lines(readme.substr(from + begin.size(), to - from - begin.size()));
  for (std::string line; std::getline(lines, line);) shown += (line.starts_with("    ") ? line.substr(4) : line) + "\n";
  EXPECT_EQ(shown, cli::HelpText()) << "README.md: paste lsystem-render --help, indented by four spaces";
}

}  // namespace
