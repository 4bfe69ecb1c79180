/*
 * Checks how text is cut into lines: line ends, stray control characters, and input that arrives
 * in pieces. Each table case is read once in one go and once byte by byte, and both must give the
 * same lines. A separate test feeds a very long line and checks that the reader asks for no more
 * input once it has its lines.
 */
#include "runtime/TextReader.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;  // the first lines read, then more empty ones
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class TextReaderLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(TextReaderLines, ReadsAsTheProgramReadsTextFiles) {
  const LineCase& c = GetParam();
  std::vector<std::string> expected = c.lines;
  // Asks for two lines more than the text has; reading past the end must yield empty lines.
  expected.resize(expected.size() + 2);
  EXPECT_EQ(rtl::ReadLines(c.bytes, expected.size()), expected);
  // The same text in pieces of one byte.
  rtl::TextReader reader(expected.size());
  // Single bytes also split each CR LF pair across two calls.
  for (const char byte : c.bytes) reader.Add(std::string_view(&byte, 1));
  EXPECT_EQ(std::move(reader).TakeLines(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextReaderLines,
    ::testing::Values(LineCase{"CrLf", "a\r\nbb\r\n", {"a", "bb"}}, LineCase{"LfOnly", "a\nbb\n", {"a", "bb"}},
                      LineCase{"LoneCrIsDropped", "a\rb\r\nc", {"ab", "c"}}, LineCase{"CrAtTheEnd", "a\r", {"a"}},
                      LineCase{"NoFinalLineEnd", "first\nlast line", {"first", "last line"}},
                      LineCase{"EmptyLines", "\r\n\n\r\nx", {"", "", "", "x"}},
                      LineCase{"CtrlZEndsTheTextOfItsLine",
                               "ab\x1a"
                               "cd\r\nnext\n",
                               {"ab", "next"}},
                      LineCase{"CtrlZAtTheStart", std::string("\x1a\nz"), {"", "z"}},
                      LineCase{"NulBytesStay", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
                      LineCase{"SpacesStay", "  x  \r\n\t\n", {"  x  ", "\t"}}, LineCase{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A line longer than a block of the reader, in pieces as a pipe gives them.
TEST(TextReader, LongLineComesWhole) {
  std::string line(70 << 20, 'q');
  // One odd byte makes lost or shifted data visible within the uniform line.
  line[12345] = 'x';
  const std::string bytes = line + "\r\nend\nnot read";
  rtl::TextReader reader(2);
  std::size_t at = 0;
  while (at < bytes.size() && reader.Add(std::string_view(bytes).substr(at, 65536))) at += 65536;
  // The long line fills exactly 1120 pieces, so the last one starts at 73400320 and holds the
  // remaining 14 bytes. Add must return false there, which leaves at below the size; true would
  // have pushed it past.
  EXPECT_LT(at, bytes.size());
  EXPECT_TRUE(std::move(reader).TakeLines() == (std::vector<std::string>{line, "end"}));
}

}  // namespace
