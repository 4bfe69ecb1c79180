#include "runtime/TextReader.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;  // the first lines read, then more empty ones
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class TextReaderLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(TextReaderLines, ReadsAsTheProgramReadsTextFiles) {
  const LineCase& c = GetParam();
  rtl::TextReader reader(c.bytes);
  for (const std::string& expected : c.lines) EXPECT_EQ(reader.ReadLine(), expected);
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.ReadLine(), "");
  EXPECT_EQ(reader.ReadLine(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextReaderLines,
    ::testing::Values(
        LineCase{"CrLf", "a\r\nbb\r\n", {"a", "bb"}},
        LineCase{"LfOnly", "a\nbb\n", {"a", "bb"}},
        LineCase{"LoneCrIsDropped", "a\rb\r\nc", {"ab", "c"}},
        LineCase{"CrAtTheEnd", "a\r", {"a"}},
        LineCase{"NoFinalLineEnd", "first\nlast line", {"first", "last line"}},
        LineCase{"EmptyLines", "\r\n\n\r\nx", {"", "", "", "x"}},
        LineCase{"CtrlZEndsTheTextOfItsLine", "ab\x1a" "cd\r\nnext\n", {"ab", "next"}},
        LineCase{"CtrlZAtTheStart", std::string("\x1a\nz"), {"", "z"}},
        LineCase{"NulBytesStay", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
        LineCase{"SpacesStay", "  x  \r\n\t\n", {"  x  ", "\t"}},
        LineCase{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextReader, LongLineComesWhole) {
  const std::string line(100000, 'q');
  const std::string bytes = line + "\r\nend";
  rtl::TextReader reader(bytes);
  EXPECT_EQ(reader.ReadLine(), line);
  EXPECT_EQ(reader.ReadLine(), "end");
}

}  // namespace
