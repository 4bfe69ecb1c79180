// lsystem-render's errors, one row each: the whole message, the exit status,
// and nothing written: standard output stays empty, the picture a row names
// keeps its old bytes and no other file appears beside it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/RenderProgram.h"
#include "tests/runtime/ScratchFolder.h"

namespace {

// Runs the renderer in process on a table of command lines that must fail. One parameterized body
// serves the whole table: it puts the real folder into a row's arguments, calls
// cli::RunRenderProgram on string streams, then compares the status, both output streams and the
// folder with the row. Usage builds the text that the status 2 rows expect, while the status 1
// rows spell out their single line. The scratch folder is made inside the body, so its path is
// unknown when the table is written, and a placeholder stands for it until Replaced fills it in.
struct ErrorCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* Name;
  std::vector<std::string> Args;  // "@FOLDER" is a scratch folder holding old.bmp
  int Status;
  // Compared whole, final line break included; the folder placeholder works here as it does in
  // Args.
  std::string Err;
  // Stays last with a default, because rows are filled by position and most of them leave it out.
  std::string Input = "";  // standard input
};

// GoogleTest finds this overload through the type's namespace when it prints a parameter; without
// it a failing row would show up as a dump of the object's bytes.
void PrintTo(const ErrorCase& row, std::ostream* out) { *out << row.Name; }

// A usage error: its line, then where the help is.
std::string Usage(const std::string& line) {
  return "lsystem-render: " + line + "\nTry 'lsystem-render --help' for more information.\n";
}

std::string Replaced(std::string text, const std::string& folder) {
  // The search starts again at the front after each replacement, so a folder whose own path held
  // the placeholder would loop for ever. The 7 is the placeholder's length: with the folder
  // /tmp/s, '@FOLDER/out.gif' becomes '/tmp/s/out.gif'.
  for (std::size_t at; (at = text.find("@FOLDER")) != std::string::npos;) text.replace(at, 7, folder);
  return text;
}

class RenderError : public testing::TestWithParam<ErrorCase> {};

TEST_P(RenderError, EndsWithItsMessageAndStatusAndWritesNothing) {
  const ErrorCase& row = GetParam();
  const ScratchFolder folder;
  const std::string old = "the old picture";
  // The old picture must be there before the run: a program that opened its output file too early
  // would truncate it, and the last check would see that.
  ScratchFolder::Write(folder / "old.bmp", old);
  std::vector<std::string> args;
  for (const std::string& arg : row.Args) args.push_back(Replaced(arg, folder.Path().string()));
  // The views point into the strings of args, so they are made only once args is complete; a later
  // push_back could move the strings and leave the views dangling.
  const std::vector<std::string_view> views(args.begin(), args.end());
  std::istringstream in(row.Input);
  std::ostringstream out, err;
  EXPECT_EQ(cli::RunRenderProgram(views, in, out, err), row.Status);
  EXPECT_EQ(err.str(), Replaced(row.Err, folder.Path().string()));
  EXPECT_EQ(out.str(), "");
  // The exact list catches a leftover temporary file as well as an output such as out.gif.
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"old.bmp"});
  EXPECT_EQ(ScratchFolder::Read(folder / "old.bmp"), old);
}

const std::string Old = "@FOLDER/old.bmp";

// A few rows need their numbers read closely. LongValueIsCut keeps 40 characters of the value, 30
// sevens and 10 x, before the dots. SeedTooLarge is 2^32, one past the largest 32-bit value. A
// minus sign is refused as no whole number by --seed and --threads, but --size reads -400 and
// finds it out of range. StepOverflow multiplies 1e300 in twice at depth 2, far beyond the largest
// double of about 1.8e308. OptionOverTheFileIsNamed has a valid 0 on the fifth input line, so only
// the option's x can cause its message.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderError,
    testing::Values(
        // Usage: status 2, the option and the value at fault named.
        ErrorCase{"NoOutput", {"--depth", "2"}, 2, Usage("nothing to do: give -o FILE for the picture, or --stats")},
        ErrorCase{"UnknownOption", {"--frobnicate", "-o", Old}, 2, Usage("unknown option '--frobnicate'")},
        ErrorCase{"UnknownOptionWithValue", {"--frob=1"}, 2, Usage("unknown option '--frob'")},
        ErrorCase{"UnknownShortOption", {"-x"}, 2, Usage("unknown option '-x'")},
        ErrorCase{"AmbiguousPrefix",
                  {"--st", "1"},
                  2,
                  Usage("option '--st' is ambiguous; possibilities: --start --stats")},
        ErrorCase{"StrayArgument", {"figure.bmp", "--stats"}, 2, Usage("unexpected argument 'figure.bmp'")},
        ErrorCase{"ArgumentAfterDoubleDash", {"--stats", "--", "--depth"}, 2, Usage("unexpected argument '--depth'")},
        ErrorCase{"MissingValue", {"--stats", "--depth"}, 2, Usage("--depth needs a value N")},
        ErrorCase{"MissingShortValue", {"-o"}, 2, Usage("-o needs a value FILE")},
        ErrorCase{"SwitchWithValue", {"--stats=yes"}, 2, Usage("--stats takes no value")},
        ErrorCase{"SwitchFollowedByAWord", {"--no-frame", "yes", "--stats"}, 2, Usage("unexpected argument 'yes'")},
        ErrorCase{"DepthNotANumber", {"--depth", "abc"}, 2, Usage("--depth: 'abc' is not a whole number")},
        ErrorCase{"PrefixNamesTheWholeOption", {"--dep", "abc"}, 2, Usage("--depth: 'abc' is not a whole number")},
        ErrorCase{"LongValueIsCut",
                  {"--depth", std::string(30, '7') + std::string(1000000, 'x')},
                  2,
                  Usage("--depth: '" + std::string(30, '7') + "xxxxxxxxxx...' is not a whole number")},
        ErrorCase{"ControlBytesEscaped",
                  {"--color", "\n\x1b[31m"},
                  2,
                  Usage("--color: '\\n\\x1B[31m' is not a colour RRGGBB")},
        ErrorCase{"ModeTwo", {"--mode", "2"}, 2, Usage("--mode: '2' is not 0 or 1")},
        ErrorCase{"ColourNotHex", {"--color", "GG0000"}, 2, Usage("--color: 'GG0000' is not a colour RRGGBB")},
        ErrorCase{"SignedColour", {"--color", "-00001"}, 2, Usage("--color: '-00001' is not a colour RRGGBB")},
        ErrorCase{"NegativeSeed", {"--seed", "-1"}, 2, Usage("--seed: '-1' is not a whole number")},
        ErrorCase{"SeedTooLarge",
                  {"--seed", "4294967296"},
                  2,
                  Usage("--seed: '4294967296' is not between 0 and 4294967295")},
        ErrorCase{"SizeZero", {"--size", "0"}, 2, Usage("--size: '0' is not between 1 and 16384")},
        ErrorCase{"SizeNegative", {"--size=-400"}, 2, Usage("--size: '-400' is not between 1 and 16384")},
        ErrorCase{"SizePlus", {"--size", "+400"}, 2, Usage("--size: '+400' is not a whole number")},
        ErrorCase{"ThreadsNegative", {"--threads", "-1"}, 2, Usage("--threads: '-1' is not a whole number")},
        ErrorCase{"UnknownExtension",
                  {"-o", "@FOLDER/out.gif"},
                  2,
                  Usage("-o: '@FOLDER/out.gif' has no known extension (.bmp, .jpg, .jpeg, .png, .svg, .webp); "
                        "choose the type with --format")},
        ErrorCase{"EmptyOutput", {"-o", ""}, 2, Usage("-o: the file name is empty")},
        ErrorCase{"EmptyParams", {"--params=", "--stats"}, 2, Usage("--params: the file name is empty")},
        ErrorCase{"StatsBesideAPictureOnStandardOutput",
                  {"-o", "-", "--format", "png", "--stats"},
                  2,
                  Usage("--stats: standard output already takes the picture of -o -")},
        ErrorCase{"FormatWithoutOutput",
                  {"--format", "png", "--stats"},
                  2,
                  Usage("--format: no picture is written without -o")},
        ErrorCase{"SixRules",
                  {"--rule", "a", "--rule", "b", "--rule", "c", "--rule", "d", "--rule", "e", "--rule", "f"},
                  2,
                  Usage("--rule: at most 5 rules, 'f' is the 6th")},
        // The Draw and the files: status 1, the window's message after the
        // field's option, the file, or the file's line.
        ErrorCase{"EmptyNoise",
                  {"--noise", "", "--stats"},
                  1,
                  "lsystem-render: --noise: '' は浮動小数点数ではありません.\n"},
        ErrorCase{"BadTurn",
                  {"--turn", "ninety", "-o", Old},
                  1,
                  "lsystem-render: --turn: 'ninety' は浮動小数点数ではありません.\n"},
        ErrorCase{"BadTurnByPrefix",
                  {"--tu=ninety", "-o", Old},
                  1,
                  "lsystem-render: --turn: 'ninety' は浮動小数点数ではありません.\n"},
        ErrorCase{"HugeStart",
                  {"--start", "1e400", "-o", Old},
                  1,
                  "lsystem-render: --start: 浮動小数点数のオーバーフロー.\n"},
        ErrorCase{"ZeroExtent",
                  {"--axiom", "f", "--rule", "", "--scale", "0", "--depth", "1", "-o", Old},
                  1,
                  "lsystem-render: 0 による浮動小数点数除算.\n"},
        ErrorCase{"StepOverflow",
                  {"--axiom", "f", "--rule", "", "--scale", "1e300", "--depth", "2", "-o", Old},
                  1,
                  "lsystem-render: 浮動小数点数のオーバーフロー.\n"},
        ErrorCase{"ParamsMissing",
                  {"--params", "@FOLDER/missing.dat", "-o", Old},
                  1,
                  "lsystem-render: @FOLDER/missing.dat: ファイルが見つかりません.\n"},
        ErrorCase{"ParamsDepthNotAnInteger",
                  {"--params", "-", "-o", Old},
                  1,
                  "lsystem-render: standard input:1: 'five' は整数ではありません.\n",
                  "five\r\n90\r\n"},
        ErrorCase{"ParamsNoiseNotANumber",
                  {"--params", "-", "-o", Old},
                  1,
                  "lsystem-render: standard input:5: 'a\\tlittle' は浮動小数点数ではありません.\n",
                  "5\n90\n36\n1.0\na\tlittle\n"},
        ErrorCase{"OptionOverTheFileIsNamed",
                  {"--params", "-", "--noise", "x", "--stats"},
                  1,
                  "lsystem-render: --noise: 'x' は浮動小数点数ではありません.\n",
                  "5\n90\n36\n1.0\n0\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
