/*
 * Checks how rule lines become the text that a letter expands to. Each table case starts from the
 * identity rules, applies its lines in order and looks up one letter. The first character,
 * lower-cased, picks the letter, the second is skipped whatever it is, and the rest becomes the
 * body in lower case.
 */
#include "engine/RuleTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct RuleCase {
  const char* Name;
  std::vector<std::string> Lines;
  char Letter;
  std::string Body;
};

class RuleTableTest : public testing::TestWithParam<RuleCase> {};

TEST_P(RuleTableTest, AppliesTheLinesInOrder) {
  engine::RuleTable rules;
  rules.Reset();
  for (const std::string& line : GetParam().Lines) rules.ApplyRuleLine(line);
  EXPECT_EQ(rules.Lookup(GetParam().Letter), GetParam().Body);
}

// A line that does not begin with an ASCII letter changes nothing, so 'a' still gives "a". The
// literal in DoubleByteSecondSkippedWhole is split because the hex escape would otherwise take in
// the f; its three bytes form one UTF-8 character and are skipped together.
INSTANTIATE_TEST_SUITE_P(
    Cases, RuleTableTest,
    testing::Values(RuleCase{"Identity", {}, 'q', "q"}, RuleCase{"EmptyBody", {"F="}, 'f', ""},
                    RuleCase{"BothSidesLowerCased", {"A=FB"}, 'a', "fb"}, RuleCase{"OneCharacter", {"a"}, 'a', ""},
                    RuleCase{"TwoCharacters", {"ab"}, 'a', ""}, RuleCase{"AnySeparator", {"a:f+f"}, 'a', "f+f"},
                    RuleCase{"OnlyTheSecondIsSkipped", {"a=b=c"}, 'a', "b=c"},
                    RuleCase{"LeadingSpaceIgnored", {" a=f"}, 'a', "a"}, RuleCase{"DigitIgnored", {"1=f"}, 'a', "a"},
                    RuleCase{"BarIgnored", {"|=ff"}, 'a', "a"}, RuleCase{"SignIgnored", {"+=f"}, 'a', "a"},
                    RuleCase{"EqualsIgnored", {"=f"}, 'a', "a"}, RuleCase{"EmptyIgnored", {""}, 'a', "a"},
                    RuleCase{"LaterWins", {"a=f", "b=x", "a=g"}, 'a', "g"},
                    RuleCase{"BodyVerbatim", {"a= F[x] ?\xe3\x81\x82"}, 'a', " f[x] ?\xe3\x81\x82"},
                    RuleCase{"DoubleByteSecondSkippedWhole",
                             {"a\xe3\x81\x82"
                              "f"},
                             'a',
                             "f"},
                    RuleCase{"NonAsciiFirstIgnored", {"\xc3\x84=f"}, 'a', "a"},
                    RuleCase{"DefaultW", {"W=YF++ZF----XF[-YF----WF]++"}, 'w', "yf++zf----xf[-yf----wf]++"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(RuleTableTest, StartsEmptyAndResetsToIdentity) {
  engine::RuleTable rules;
  // Before Reset a letter expands to nothing, not to itself.
  EXPECT_EQ(rules.Lookup('a'), "");
  rules.Reset();
  for (char c = 'a'; c <= 'z'; ++c) EXPECT_EQ(rules.Lookup(c), std::string(1, c));
}

TEST(RuleTableTest, LowerCasesOnlyAsciiCapitals) {
  EXPECT_EQ(engine::LowerCaseAscii("AZaz[]\xc3\x84"), "azaz[]\xc3\x84");
}

}  // namespace
