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

// Picks which captured stream a row describes: the test compares that one with FirstLine and
// requires the other to be empty.
enum class Stream { Out, Err };

// One row of the table. Rows fill the members by position, so the order here matters, and a row
// that gives Input must give Locale before it, if only as "" (see ParamsFromStandardInput).
struct CommandCase {
  const char* Name;
  std::vector<std::string> Args;
  // Comes from render_child::Run: the exit status, or 128 plus the signal number if a signal ended
  // the child; 127 is also what the child returns when the program could not be started.
  int Status;
  Stream Speaks;            // the other stream stays empty
  std::string FirstLine;    // the start of that stream's first line
  std::string Locale = "";  // LC_ALL; empty: C
  std::string Input = "";   // standard input
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CommandCase. Failure messages then show the row's name instead of its raw bytes.
void PrintTo(const CommandCase& row, std::ostream* out) { *out << row.Name; }

// Text without a newline comes back whole, since find then gives npos and substr stops at the end.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Reads the bytes unchanged; a file that cannot be opened yields an empty string.
std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Tries the locale in the test process itself, so that a row can be skipped where the system lacks
// it. Only LC_NUMERIC is switched, and it is put back before returning.
bool LocaleAvailable(const std::string& name) {
  if (name.empty()) return true;
  // Must come before setlocale, which looks in LOCPATH; the child gets the same folder in
  // StartChild, so both search the same place.
  if (const char* path = std::getenv("LSYS_TEST_LOCPATH")) ::setenv("LOCPATH", path, 1);
  // Copied into a string because the next setlocale call may overwrite the buffer behind the
  // returned pointer.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  const bool available = std::setlocale(LC_NUMERIC, name.c_str()) != nullptr;
  std::setlocale(LC_NUMERIC, saved.c_str());
  return available;
}

class CommandLine : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandLine, StatusStreamAndFirstLine) {
  const CommandCase& c = GetParam();
  if (!LocaleAvailable(c.Locale)) GTEST_SKIP() << "no " << c.Locale << " locale";
  // The braces fill the first two members of Setting, Locale and Input; the rest keep their
  // defaults, so standard output is a pipe and memory is not limited.
  const render_child::Run run = render_child::RunRender(c.Args, {c.Locale, c.Input});
  EXPECT_EQ(run.Status, c.Status) << run.Err;
  const std::string& spoken = c.Speaks == Stream::Out ? run.Out : run.Err;
  const std::string& silent = c.Speaks == Stream::Out ? run.Err : run.Out;
  // The actual line is cut to the expected length in bytes, so a row may give just a prefix: for
  // "BM" only the first two bytes count. The whole stream is printed on failure.
  EXPECT_EQ(FirstLine(spoken).substr(0, c.FirstLine.size()), c.FirstLine) << spoken;
  EXPECT_EQ(silent, "");
  // A usage error also says where the help is.
  if (c.Status == 2 && c.Locale.empty()) {
    // Everything after the first newline is compared, so the hint must be the second line and also
    // the last.
    EXPECT_EQ(spoken.substr(spoken.find('\n') + 1), "Try 'lsystem-render --help' for more information.\n");
  }
}

// The example's text, fed through standard input by some rows; DecimalCommaExample passes the same
// file by path and expects the same figures.
const std::string Koch = FileText(LSYS_EXAMPLES_DIR "/koch-snowflake.dat");
// Depth 0 gives 3 moves and each Koch step turns one segment into four, so 768 is 3 * 4^4. The
// closing comma pins the last number: 81.5 would not match.
const std::string KochStats = "{\"moves\":768,\"segments\":768,\"minx\":0,\"maxx\":81,";
// The default figure at depth 2 with a turn of 1.5 degrees.
const std::string TurnOneAndAHalf = "{\"moves\":90,\"segments\":90,\"minx\":0,\"maxx\":11.929899425592684,";
// Ends in --turn on purpose: the list is complete only once With has appended the value.
const std::vector<std::string> TurnDepth2 = {"--depth", "2", "--stats", "--turn"};

// Takes the list by value, so the shared TurnDepth2 stays as it is for the next row.
std::vector<std::string> With(std::vector<std::string> args, const std::string& last) {
  args.push_back(last);
  return args;
}

constexpr auto Out = Stream::Out;
constexpr auto Err = Stream::Err;

// Several rows differ only in locale: "1,5" is a turn of 1.5 under de_DE but an error under en_US
// and C. The lambda at the end makes each Name part of the test's name, so names must be unique
// and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    testing::Values(
        CommandCase{"Help", {"--help"}, 0, Out, "Usage: lsystem-render [OPTION]..."},
        CommandCase{"ShortHelp", {"-h"}, 0, Out, "Usage: lsystem-render [OPTION]..."},
        CommandCase{"HelpEndsTheReading", {"--help", "--frobnicate"}, 0, Out, "Usage: lsystem-render"},
        CommandCase{"UniquePrefix", {"--he"}, 0, Out, "Usage: lsystem-render [OPTION]..."},
        CommandCase{"Version", {"--version"}, 0, Out, "lsystem-render (lsystem) " LSYS_VERSION},
        CommandCase{"DoubleDashEndsTheOptions", {"--depth", "0", "--stats", "--"}, 0, Out, "{\"moves\":0,"},
        CommandCase{"ValueAfterEquals", {"--depth=2", "--turn=1.5", "--stats"}, 0, Out, TurnOneAndAHalf},
        CommandCase{"EmptyValueAfterEquals",
                    {"--noise=", "--stats"},
                    1,
                    Err,
                    "lsystem-render: --noise: '' は浮動小数点数"},
        CommandCase{"PngToStandardOutput", {"-o", "-", "--format", "png", "--depth", "1"}, 0, Out, "\x89PNG\r"},
        CommandCase{"SvgToStandardOutput", {"--output=-", "--format=svg", "--depth", "1"}, 0, Out, "<?xml version="},
        CommandCase{"PngToDevStdout", {"-o", "/dev/stdout", "--format", "png", "--depth", "1"}, 0, Out, "\x89PNG\r"},
        CommandCase{"ShortOptionValueAttached", {"-o-", "--format", "bmp"}, 0, Out, "BM"},
        CommandCase{"FormatWinsOverTheExtension", {"-o", "-", "--format", "bmp"}, 0, Out, "BM"},
        CommandCase{"ParamsFromStandardInput", {"--params", "-", "--stats"}, 0, Out, KochStats, "", Koch},
        CommandCase{"OptionsOverrideStandardInput",
                    {"--params", "-", "--depth", "0", "--stats"},
                    0,
                    Out,
                    "{\"moves\":3,",
                    "",
                    Koch},
        CommandCase{"DecimalCommaExample",
                    {"--params", LSYS_EXAMPLES_DIR "/koch-snowflake.dat", "--stats"},
                    0,
                    Out,
                    KochStats,
                    "de_DE.UTF-8"},
        CommandCase{"PointUnderDecimalComma", With(TurnDepth2, "1.5"), 0, Out, TurnOneAndAHalf, "de_DE.UTF-8"},
        CommandCase{"CommaUnderDecimalComma", With(TurnDepth2, "1,5"), 0, Out, TurnOneAndAHalf, "de_DE.UTF-8"},
        CommandCase{"BothSeparators", With(TurnDepth2, "1.000,5"), 1, Err,
                    "lsystem-render: --turn: '1.000,5' は浮動小数点数ではありません.", "de_DE.UTF-8"},
        CommandCase{"TwoPoints", With(TurnDepth2, "1.000.5"), 1, Err,
                    "lsystem-render: --turn: '1.000.5' は浮動小数点数ではありません.", "de_DE.UTF-8"},
        CommandCase{"ThousandsSeparatorIsNoDecimal", With(TurnDepth2, "1,5"), 1, Err,
                    "lsystem-render: --turn: '1,5' は浮動小数点数ではありません.", "en_US.UTF-8"},
        CommandCase{"CommaInTheCLocale", With(TurnDepth2, "1,5"), 1, Err,
                    "lsystem-render: --turn: '1,5' は浮動小数点数ではありません."},
        CommandCase{"LineWidthCommaUnderDecimalComma",
                    {"--line-width", "1,5", "-o", "-", "--format", "png"},
                    0,
                    Out,
                    "\x89PNG\r",
                    "de_DE.UTF-8"},
        CommandCase{"LineWidthCommaInTheCLocale",
                    {"--line-width", "1,5", "-o", "-", "--format", "png"},
                    2,
                    Err,
                    "lsystem-render: --line-width: '1,5' is not a width"},
        // The renderer's own texts from the Japanese catalogue; the Draw's are Japanese everywhere.
        CommandCase{"JapaneseHelp", {"--help"}, 0, Out, "使い方: lsystem-render [オプション]...", "ja_JP.UTF-8"},
        CommandCase{"JapaneseUsageError",
                    {"--frobnicate"},
                    2,
                    Err,
                    "lsystem-render: 不明なオプション '--frobnicate'",
                    "ja_JP.UTF-8"},
        CommandCase{"JapaneseSystemMessage",
                    {"--params", "-", "--stats"},
                    1,
                    Err,
                    "lsystem-render: 標準入力:1: 'x' は整数",
                    "ja_JP.UTF-8",
                    "x\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace

namespace {

// The README shows the options as --help prints them, indented as a code block
// between two markers.
TEST(CommandLineHelp, IsTheReadmes) {
  const std::string readme = FileText(LSYS_SOURCE_DIR "/README.md");
  // The opening marker includes its newline, so the text cut out starts at the first line of the
  // block.
  const std::string begin = "<!-- lsystem-render --help -->\n", end = "<!-- end of --help -->";
  const std::size_t from = readme.find(begin), to = readme.find(end);
  // Both checks must stop the test, because the positions are used in arithmetic below; an
  // unreadable README ends here too.
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  std::string shown;
  // The second argument is a length, not a position: with from 100, to 500 and a marker of 31
  // characters, it takes 369 characters from 131. The end marker has to follow the opening one.
  std::istringstream lines(readme.substr(from + begin.size(), to - from - begin.size()));
  // Removes one indent of four spaces and keeps deeper indentation; lines without it, such as
  // blank ones, pass unchanged. getline drops the newline, so it is added back.
  for (std::string line; std::getline(lines, line);) shown += (line.starts_with("    ") ? line.substr(4) : line) + "\n";
  EXPECT_EQ(shown, cli::HelpText()) << "README.md: paste lsystem-render --help, indented by four spaces";
}

}  // namespace
