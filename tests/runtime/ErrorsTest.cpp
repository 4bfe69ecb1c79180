/*
 * Pins exact strings: the messages of the math errors, the full stop added to an error box text,
 * and the title made from a program path.
 */
#include "runtime/Errors.h"

#include <gtest/gtest.h>

namespace {

TEST(ErrorsTest, MathErrorsCarryTheirMessages) {
  EXPECT_EQ(rtl::EZeroDivide().Message(), "0 による浮動小数点数除算");
  EXPECT_EQ(rtl::EOverflow().Message(), "浮動小数点数のオーバーフロー");
  EXPECT_EQ(rtl::EInvalidOp().Message(), "不正な浮動小数点数演算命令");
  EXPECT_STREQ(rtl::EOverflow().what(), "浮動小数点数のオーバーフロー");
}

struct BoxCase {
  const char* message;
  const char* shown;
};

class ErrorBoxTextTest : public testing::TestWithParam<BoxCase> {};

// The last character is weighed against '.' (0x2E): '/' (0x2F) gets a stop, '-' (0x2D) and ','
// (0x2C) do not. The Japanese messages end in UTF-8 bytes above 0x7F, which must count as higher,
// not as negative chars.
TEST_P(ErrorBoxTextTest, AddsAFullStopAfterCharactersAboveIt) {
  EXPECT_EQ(rtl::ErrorBoxText(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorBoxTextTest,
    testing::Values(BoxCase{"", ""}, BoxCase{"abc", "abc."}, BoxCase{"done.", "done."}, BoxCase{"what?", "what?."},
                    BoxCase{"stop!", "stop!"}, BoxCase{"a,", "a,"}, BoxCase{"a-", "a-"}, BoxCase{"a ", "a "},
                    BoxCase{"a/", "a/."}, BoxCase{"1", "1."},
                    BoxCase{"0 による浮動小数点数除算", "0 による浮動小数点数除算."},
                    BoxCase{"'x' は浮動小数点数ではありません", "'x' は浮動小数点数ではありません."}));

struct TitleCase {
  const char* path;
  const char* title;
};

class ApplicationTitleTest : public testing::TestWithParam<TitleCase> {};

TEST_P(ApplicationTitleTest, FileNameCutAtTheFirstDotAndLowerCasedAfterTheFirst) {
  EXPECT_EQ(rtl::ApplicationTitle(GetParam().path), GetParam().title);
}

// The folder is removed before the cut, so the dot in /a.b/Prog does not matter; .hidden is cut at
// its first character and leaves nothing.
INSTANTIATE_TEST_SUITE_P(Cases, ApplicationTitleTest,
                         testing::Values(TitleCase{"/usr/bin/lsystem", "lsystem"}, TitleCase{"LSYSTEM.EXE", "Lsystem"},
                                         TitleCase{"./build/app/LSystem.tar.gz", "Lsystem"},
                                         TitleCase{"lsystem-render", "lsystem-render"}, TitleCase{"/a.b/Prog", "Prog"},
                                         TitleCase{".hidden", ""}));

}  // namespace
