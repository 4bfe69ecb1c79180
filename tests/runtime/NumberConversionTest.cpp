/*
 * Pins down which texts StrToFloat and StrToInt accept, what they return and how their errors
 * quote the rejected text. Valid and invalid texts are tables feeding parameterized tests, so a
 * new case is usually one more entry. Separate tests cover decoding and shortening of the quote,
 * the limits of extended and double precision, and the locale's decimal separator. The separator
 * test changes the process locale and has to put it back.
 */
#include "runtime/NumberConversion.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cmath>
#include <cfloat>
#include <string>

#include "runtime/Errors.h"

namespace {

struct FloatCase {
  const char* text;
  double value;
};

class StrToFloatTest : public testing::TestWithParam<FloatCase> {};

// The comparison is exact, with no tolerance. It cannot tell -0.0 from 0.0, so the sign of zero is
// not checked.
TEST_P(StrToFloatTest, ConvertsTheWholeText) {
  EXPECT_EQ(rtl::StrToFloat(GetParam().text), GetParam().value) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Valid, StrToFloatTest,
                         testing::Values(FloatCase{"90", 90}, FloatCase{"1.0", 1}, FloatCase{"  -2.5  ", -2.5},
                                         FloatCase{"+3", 3}, FloatCase{".5", 0.5}, FloatCase{"5.", 5},
                                         FloatCase{"1e3", 1000}, FloatCase{"1E-2", 0.01}, FloatCase{"2.5e+1", 25},
                                         FloatCase{"-0", -0.0}, FloatCase{"1e-400", 0.0}, FloatCase{"0.1", 0.1},
                                         FloatCase{"36", 36}));

class StrToFloatErrorTest : public testing::TestWithParam<const char*> {};

TEST_P(StrToFloatErrorTest, NamesTheWholeText) {
  const std::string text = GetParam();
  try {
    rtl::StrToFloat(text);
    FAIL() << text;
  } catch (const rtl::EConvertError& e) {
    EXPECT_EQ(e.Message(), "'" + text + "' は浮動小数点数ではありません");
  }
}

// Spaces around a number are accepted but tabs are not. "1e5000" exceeds even the extended range
// and is a conversion error, unlike "1e400", which raises EOverflow.
INSTANTIATE_TEST_SUITE_P(Invalid, StrToFloatErrorTest,
                         testing::Values("", " ", "abc", "1.2.3", "1,5", "1e", "1e+", "--1", "+-1", "1 2", "0x10", "e5",
                                         ".", "1e5000", "\t1", "1\t", "inf", "nan", "１"));

// A field loaded from a Shift-JIS file hands over CP932 bytes; the message
// shows them decoded.
TEST(NumberConversionMessages, QuoteCp932TextDecoded) {
  // The literals are split after \xff because a hex escape takes all hex digits that follow and
  // would swallow the 1. The last case is valid UTF-8 and is quoted unchanged.
  const struct {
    std::string text;
    std::string quoted;
  } cases[] = {{"\x82\x58\x82\x4f", "９０"},
               {"\x83\x5d", "ゾ"},
               {"\xff"
                "1",
                "\xEF\xBF\xBD"
                "1"},
               {"９", "９"}};
  for (const auto& c : cases) {
    try {
      rtl::StrToFloat(c.text);
      ADD_FAILURE() << c.text;
    } catch (const rtl::EConvertError& e) {
      EXPECT_EQ(e.Message(), "'" + c.quoted + "' は浮動小数点数ではありません");
    }
    try {
      rtl::StrToInt(c.text);
      ADD_FAILURE() << c.text;
    } catch (const rtl::EConvertError& e) {
      EXPECT_EQ(e.Message(), "'" + c.quoted + "' は整数ではありません");
    }
  }
}

// A text of more than a MiB is quoted by its first MiB, up to a whole
// character, and "…"; up to a MiB it is quoted whole. CP932 is decoded from
// the first MiB of its bytes.
TEST(NumberConversionMessages, QuoteAtMostAMebibyte) {
  // 2^20 = 3 * 349525 + 1, so this text is 1048575 bytes long, one short of the limit. A further
  // character would cross the limit and must be left out whole.
  std::string whole;
  while (whole.size() + 3 <= rtl::MaxQuotedBytes) whole += "あ";  // 3 bytes; a MiB is no multiple of 3
  std::string undecodable;
  for (std::size_t k = 0; k < rtl::MaxQuotedBytes; ++k) undecodable += "\xEF\xBF\xBD";  // U+FFFD
  // In the last case the limit counts bytes before decoding: one MiB of 0xFF becomes as many
  // replacement characters of 3 bytes, so the quote itself grows to 3 MiB.
  const struct {
    std::string text;
    std::string quoted;
  } cases[] = {{whole, whole}, {whole + "いう", whole + "…"}, {std::string(3 << 20, '\xff'), undecodable + "…"}};
  for (const auto& c : cases) {
    try {
      rtl::StrToInt(c.text);
      ADD_FAILURE() << "converted";
    } catch (const rtl::EConvertError& e) {
      // Prints the size alone on failure, as the texts run to megabytes.
      EXPECT_TRUE(e.Quoted() == c.quoted) << e.Quoted().size();
      EXPECT_EQ(e.Rest(), " は整数ではありません");
    }
  }
}

TEST(StrToFloatTest, BeyondTheDoubleRangeOverflowsWhenStored) {
  // The value fits the extended range, so parsing succeeds and the overflow arises on narrowing to
  // double.
  EXPECT_THROW(rtl::StrToFloat("1e400"), rtl::EOverflow);
  EXPECT_THROW(rtl::StrToFloat("-1e400"), rtl::EOverflow);
  EXPECT_EQ(rtl::StrToFloat("1.7976931348623157e308"), DBL_MAX);
  // Tiny values become denormals without an error.
  EXPECT_EQ(rtl::StrToFloat("4.9406564584124654e-324"), std::nextafter(0.0, 1.0));
}

TEST(StrToFloatTest, ConvertsInExtendedPrecisionThenRoundsToDouble) {
  // 1 + 2^-53 + 2^-66 is nearer to 1 + 2^-52 as a double, but the 64-bit
  // mantissa rounds it to 1 + 2^-53, a tie that then goes to the even 1.
  EXPECT_EQ(rtl::StrToFloat("1.000000000000000111035854989671722847788"), 1.0);
}

TEST(StrToFloatTest, FollowsTheLocaleDecimalSeparator) {
  // Copied into a string because a later setlocale call may overwrite the text the pointer refers
  // to.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  // The C library consults LOCPATH when a locale is loaded, so it has to be set before the next
  // call.
  if (const char* path = std::getenv("LSYS_TEST_LOCPATH")) setenv("LOCPATH", path, 1);
  // A failed setlocale leaves the locale as it was, so the early exit has nothing to restore.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE locale";
  EXPECT_EQ(rtl::DecimalSeparator(), ',');
  EXPECT_EQ(rtl::StrToFloat("1,5"), 1.5);
  // The separator is replaced, not added to: under a comma locale the point is refused.
  EXPECT_THROW(rtl::StrToFloat("1.5"), rtl::EConvertError);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(rtl::DecimalSeparator(), '.');
}

struct IntCase {
  const char* text;
  std::int32_t value;
};

class StrToIntTest : public testing::TestWithParam<IntCase> {};

TEST_P(StrToIntTest, Converts) { EXPECT_EQ(rtl::StrToInt(GetParam().text), GetParam().value); }

// Hexadecimal digits fill the 32 bits directly, so $FFFFFFFF is -1. The smallest value is written
// as a subtraction because 2147483648 does not fit an int.
INSTANTIATE_TEST_SUITE_P(Valid, StrToIntTest,
                         testing::Values(IntCase{"5", 5}, IntCase{"  14", 14}, IntCase{"-3", -3}, IntCase{"+7", 7},
                                         IntCase{"$1F", 31}, IntCase{"x10", 16}, IntCase{"0x10", 16},
                                         IntCase{"0XfF", 255}, IntCase{"2147483647", 2147483647},
                                         IntCase{"-2147483648", -2147483647 - 1}, IntCase{"$FFFFFFFF", -1},
                                         IntCase{"007", 7}, IntCase{"$00000001", 1}));

class StrToIntErrorTest : public testing::TestWithParam<const char*> {};

TEST_P(StrToIntErrorTest, NamesTheWholeText) {
  const std::string text = GetParam();
  try {
    rtl::StrToInt(text);
    FAIL() << text;
  } catch (const rtl::EConvertError& e) {
    EXPECT_EQ(e.Message(), "'" + text + "' は整数ではありません");
  }
}

// Leading spaces are accepted but a trailing one is not, unlike in StrToFloat. Hexadecimal is
// limited by digit count, not value: nine digits fail even when they are zeros.
INSTANTIATE_TEST_SUITE_P(Invalid, StrToIntErrorTest,
                         testing::Values("", " ", "5 ", "1.0", "abc", "2147483648", "-2147483649", "$", "0x",
                                         "$100000000", "$000000001", "0x000000000", "1e3", "--1"));

}  // namespace
