// The symbol language, checked on the engine and on the reference alike, so the
// oracle of the differential tests is itself held to the same cases.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/Engine.h"
#include "runtime/Errors.h"

namespace {

using enginetest::Interpreter;

struct Segment {
  double X1, Y1, X2, Y2;
};

// Text starts at the origin with a step of 1. Segments and the end position are in turtle units
// with Y upwards, and the degrees become radians in the test.
struct TurtleCase {
  const char* Name;
  std::string Text;
  std::vector<std::string> Rules;
  int Depth;
  double StartDegrees, TurnDegrees, Scale;
  std::vector<Segment> Segments;
  double EndX, EndY, EndHeadingTurns;  // final heading in turn angles from the start
};

// Heading 0 points along +Y and + turns clockwise, so at 90 degrees f runs along +X.
// LetterShrinksPerLevel halves the step three times, 0.5^3 = 0.125. CountBelongsToTheCallingText
// turns once inside the body and twice after it, 3 in all. In CloseInABodyEndsTheExpansion the ]
// drops the rest of the body, but the g that follows a still moves.
std::vector<TurtleCase> Cases() {
  return {
      {"RightThenDown", "f+f", {}, 0, 90, 90, 1, {{0, 0, 1, 0}, {1, 0, 1, -1}}, 1, -1, 1},
      {"LetterShrinksPerLevel", "f", {}, 3, 0, 90, 0.5, {{0, 0, 0, 0.125}}, 0, 0.125, 0},
      {"BarKeepsItsLevel", "|", {}, 3, 0, 90, 0.5, {{0, 0, 0, 1}}, 0, 1, 0},
      {"BarInsideAnExpansion", "a|", {"a=|"}, 1, 0, 90, 0.5, {{0, 0, 0, 0.5}, {0, 0.5, 0, 1.5}}, 0, 1.5, 0},
      {"GMovesWithoutDrawing", "fg", {}, 0, 0, 90, 1, {{0, 0, 0, 1}}, 0, 2, 0},
      {"GAlone", "g", {}, 0, 0, 90, 1, {}, 0, 1, 0},
      {"CountMultipliesTheTurn", "3+", {}, 0, 0, 10, 1, {}, 0, 0, 3},
      {"ZeroCountTurnsOnce", "0+", {}, 0, 0, 10, 1, {}, 0, 0, 1},
      {"PlainTurn", "+", {}, 0, 0, 10, 1, {}, 0, 0, 1},
      {"CountedLeftTurn", "12-", {}, 0, 0, 10, 1, {}, 0, 0, -12},
      {"MoveKeepsTheCount", "2f+", {}, 0, 0, 10, 1, {{0, 0, 0, 1}}, 0, 1, 2},
      {"SpaceKeepsTheCount", "2 +", {}, 0, 0, 10, 1, {}, 0, 0, 2},
      {"GroupDropsTheCount", "2[f]+", {}, 0, 0, 10, 1, {{0, 0, 0, 1}}, 0, 0, 1},
      {"CountDoesNotEnterTheGroup", "2[+f]", {}, 0, 0, 90, 1, {{0, 0, 1, 0}}, 0, 0, 0},
      {"CountBelongsToTheCallingText", "2a+", {"a=+f"}, 1, 0, 90, 1, {{0, 0, 1, 0}}, 1, 0, 3},
      {"CountWrapsAt32Bits", "4294967298+", {}, 0, 0, 10, 1, {}, 0, 0, 2},
      {"WrappedToZeroTurnsOnce", "4294967296+", {}, 0, 0, 10, 1, {}, 0, 0, 1},
      {"WrapsToTheMostNegative", "2147483648+", {}, 0, 0, 1e-6, 1, {}, 0, 0, -2147483648.0},
      {"StrayCloseEndsThePass", "f]f", {}, 0, 0, 90, 1, {{0, 0, 0, 1}}, 0, 1, 0},
      {"CloseInABodyEndsTheExpansion", "ag", {"a=f]f"}, 1, 0, 90, 1, {{0, 0, 0, 1}}, 0, 2, 0},
      {"GroupRestoresTheTurtle", "[+f]f", {}, 0, 0, 90, 1, {{0, 0, 1, 0}, {0, 0, 0, 1}}, 0, 1, 0},
      {"NestedGroups",
       "[f[+f]f]f",
       {},
       0,
       90,
       90,
       1,
       {{0, 0, 1, 0}, {1, 0, 1, -1}, {1, 0, 2, 0}, {0, 0, 1, 0}},
       1,
       0,
       0},
      {"UnclosedGroupRunsToTheEnd", "[f", {}, 0, 0, 90, 1, {{0, 0, 0, 1}}, 0, 0, 0},
      {"UnclosedInnerGroup", "[[f]f", {}, 0, 0, 90, 1, {{0, 0, 0, 1}, {0, 0, 0, 1}}, 0, 0, 0},
      {"OpenAtTheEnd", "f[", {}, 0, 0, 90, 1, {{0, 0, 0, 1}}, 0, 1, 0},
      {"EmptyBodyVanishes", "fxf", {"f="}, 1, 0, 90, 1, {}, 0, 0, 0},
      {"IdentityRulesDrawAtTheBottom", "f", {}, 2, 0, 90, 2, {{0, 0, 0, 4}}, 0, 4, 0},
      {"OtherLettersAtDepthZeroDoNothing", "abf", {}, 0, 0, 90, 1, {{0, 0, 0, 1}}, 0, 1, 0},
      {"NonAsciiBytesAreSkipped", "f\xe3\x81\x82+f", {}, 0, 0, 90, 1, {{0, 0, 0, 1}, {0, 1, 1, 1}}, 1, 1, 1},
      {"NegativeDepthDoesNotExpand", "f", {"f=ff"}, -3, 0, 90, 1, {{0, 0, 0, 1}}, 0, 1, 0},
      {"FarBeyondTheDepthSelector", "f+", {"f=+f-"}, 5000, 0, 90, 1, {{0, 0, 0, 1}}, 0, 1, 1},
  };
}

// Pairs a case with one of the two interpreters; Reference true picks the oracle.
struct Param {
  TurtleCase Case;
  bool Reference;
};

class TurtleTest : public testing::TestWithParam<Param> {};

// Draws without a measuring pass, since the box is set by hand, and compares the points before
// rounding, so that fractions such as 0.125 remain visible.
TEST_P(TurtleTest, DrawsTheSegmentsOfTheText) {
  const TurtleCase& c = GetParam().Case;
  const Interpreter run =
      GetParam().Reference ? Interpreter(enginetest::RunReference) : Interpreter(enginetest::RunEngine);
  engine::Engine e;
  e.Rules.Reset();
  for (const std::string& line : c.Rules) e.Rules.ApplyRuleLine(line);
  e.Settings.TurnAngle = c.TurnDegrees * std::numbers::pi / 180;
  e.Settings.StepScale = c.Scale;
  const double start = c.StartDegrees * std::numbers::pi / 180;
  // A box of 380 units wide at the origin maps turtle units 1:1 to pixels.
  e.Box = {380, 0, 0, 0};
  e.Turtle = {0, 0, start, 1.0};
  enginetest::RecordingTarget target;
  const engine::PassCounts counts = run(e, target, c.Depth, c.Text, false);
  // Ends the test on a mismatch, because the loop below indexes Points by the expected count.
  ASSERT_EQ(target.Points.size(), c.Segments.size());
  EXPECT_EQ(counts.Segments, c.Segments.size());
  for (std::size_t i = 0; i < c.Segments.size(); ++i) {
    const Segment& s = c.Segments[i];
    const enginetest::Fitted& p = target.Points[i];
    // Taking off the margin of 10, and counting rows upwards from 390, gives turtle units again.
    EXPECT_NEAR(double(p.C1 - 10), s.X1, 1e-9) << "segment " << i;
    EXPECT_NEAR(double(390 - p.R1), s.Y1, 1e-9) << "segment " << i;
    EXPECT_NEAR(double(p.C2 - 10), s.X2, 1e-9) << "segment " << i;
    EXPECT_NEAR(double(390 - p.R2), s.Y2, 1e-9) << "segment " << i;
  }
  EXPECT_NEAR(e.Turtle.X, c.EndX, 1e-9);
  EXPECT_NEAR(e.Turtle.Y, c.EndY, 1e-9);
  // The rounding error grows with the size of the turn, so the tolerance does too: for 2147483648
  // turns it is about 0.002.
  EXPECT_NEAR(e.Turtle.Heading, start + c.EndHeadingTurns * e.Settings.TurnAngle,
              1e-12 * std::max(1.0, std::abs(c.EndHeadingTurns)));
  // Compared exactly: after the expansions the step must be the very value it started with.
  EXPECT_EQ(e.Turtle.StepLength, 1.0);
}

std::vector<Param> Params() {
  std::vector<Param> params;
  for (const TurtleCase& c : Cases()) {
    params.push_back({c, false});
    params.push_back({c, true});
  }
  return params;
}

// GoogleTest needs unique names made of letters, digits and underscores, and the suffix keeps the
// two runs of a case apart.
INSTANTIATE_TEST_SUITE_P(Cases, TurtleTest, testing::ValuesIn(Params()), [](const auto& info) {
  return std::string(info.param.Case.Name) + (info.param.Reference ? "_Reference" : "_Engine");
});

class TurtleErrorTest : public testing::TestWithParam<bool> {};

// The turtle must stay as it was when the step failed. The reference puts StepLength back after a
// call returns, not when it throws, and the engine is held to the same state.
TEST_P(TurtleErrorTest, OverflowingStepStopsWhereItHappens) {
  const Interpreter run = GetParam() ? Interpreter(enginetest::RunReference) : Interpreter(enginetest::RunEngine);
  engine::Engine e;
  e.Rules.Reset();
  e.Rules.ApplyRuleLine("a=|a");
  // One level gives 1e200, which fits a double; the next would need 1e400, far above the limit of
  // about 1.8e308.
  e.Settings.StepScale = 1e200;
  // Measuring widens the box by maximum and minimum, so it has to start from the reset state.
  e.Box.Reset();
  e.Turtle = {0, 0, 0, 1.0};
  enginetest::RecordingTarget target;
  try {
    run(e, target, 3, "a", true);
    FAIL() << "no overflow";
  } catch (const rtl::EOverflow& error) {
    EXPECT_EQ(error.Message(), "浮動小数点数のオーバーフロー");
  }
  // One bar at level 1 (step 1e200) measured, then the second expansion overflowed.
  EXPECT_EQ(e.Box.MaxY, 1e200);
  EXPECT_EQ(e.Turtle.StepLength, 1e200);
  EXPECT_EQ(e.Turtle.Y, 1e200);
}

TEST_P(TurtleErrorTest, ATurnBeyondTheDoubleRangeOverflows) {
  const Interpreter run = GetParam() ? Interpreter(enginetest::RunReference) : Interpreter(enginetest::RunEngine);
  engine::Engine e;
  e.Rules.Reset();
  e.Settings.TurnAngle = 1e300;
  e.Turtle = {0, 0, 0, 1.0};
  enginetest::RecordingTarget target;
  // The first + turns by 1e300. The second asks for 2000000000 times as much, 2e309, and fails
  // before the new heading is stored.
  EXPECT_THROW(run(e, target, 0, "+2000000000+", true), rtl::EOverflow);
  EXPECT_EQ(e.Turtle.Heading, 1e300);
}

INSTANTIATE_TEST_SUITE_P(Both, TurtleErrorTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Reference" : "Engine"; });

TEST(TurtleTest, EveryMoveTakesTwoRandomNumbers) {
  engine::Engine e;
  e.Rules.Reset();
  e.Random.Seed(7);
  e.Turtle = {0, 0, 0, 1.0};
  e.Box.Reset();
  enginetest::RecordingTarget target;
  // The moves come from f, g and |, with g adding no segment. At depth 0 the x does nothing, and
  // neither it nor the turn may take a random number.
  const engine::PassCounts counts = engine::RunTurtleCounted(e, target, 0, "fg|x+", true);
  EXPECT_EQ(counts.Moves, 3u);
  EXPECT_EQ(counts.Segments, 2u);
  rtl::RandomGenerator expected;
  expected.Seed(7);
  // Three moves at two numbers each.
  expected.Skip(6);
  EXPECT_EQ(e.Random.State(), expected.State());
}

// Runs on the engine alone: the reference makes a nested call for each open group and copies the
// rest of the text every time, so its stack and memory use grow with the nesting.
TEST(TurtleTest, MillionNestedGroupsDrawWithoutCrashing) {
  engine::Engine e;
  e.Rules.Reset();
  // The text and the body each open a million groups without closing them, so two million are open
  // when the single f is measured.
  e.Rules.ApplyRuleLine("a=" + std::string(1000000, '[') + "f");
  e.Settings.StepScale = 1;
  e.Box.Reset();
  e.Turtle = {0, 0, 0, 1.0};
  enginetest::RecordingTarget target;
  EXPECT_EQ(engine::RunTurtleCounted(e, target, 1, std::string(1000000, '[') + "a", true).Segments, 1u);
  EXPECT_EQ(e.Box.MaxY, 1.0);
}

}  // namespace
