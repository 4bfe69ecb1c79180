/*
 * Runs the whole draw command against a target that records what it is asked to draw, then checks
 * the pixels, the counts and the state left in the engine. Text fields, a depth and a draw mode go
 * in; settings, rules, a bounding box and recorded segments come out. The engine outlives a single
 * command, so its settings and random sequence carry from one draw to the next, while the box is
 * renewed. The later tests cover commands that stop with an exception and check how far the engine
 * had been updated by then.
 */
#include "engine/DrawCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "EngineTestSupport.h"
#include "engine/Defaults.h"
#include "runtime/Bitmap8.h"
#include "runtime/Errors.h"

namespace {

class DrawCommandTest : public testing::Test {
 protected:
  DrawCommandTest() { e_.Settings.LineColor = engine::DefaultLineColor; }

  // Repeated calls share one engine and one target. Recorded lines accumulate, so a test that
  // draws twice clears them in between.
  engine::DrawStats Draw() { return engine::RunDrawCommand(e_, target_, fields_); }

  engine::Engine e_;
  engine::DrawFields fields_ = engine::DefaultFields();
  enginetest::RecordingTarget target_;
};

TEST_F(DrawCommandTest, DefaultFigureAtDepthFive) {
  const engine::DrawStats stats = Draw();
  EXPECT_EQ(stats.Moves, 7920u);
  EXPECT_EQ(stats.Segments, 7920u);
  EXPECT_EQ(target_.Lines.size(), 7920u);
  EXPECT_NEAR(e_.Box.MinX, -11.59, 0.005);
  EXPECT_NEAR(e_.Box.MaxX, 11.90, 0.005);
  EXPECT_NEAR(e_.Box.MinY, -12.09, 0.005);
  EXPECT_NEAR(e_.Box.MaxY, 12.09, 0.005);
  // Taller than wide: rows 10 to 390 are used.
  int top = 400, bottom = -1;
  for (const enginetest::Line& l : target_.Lines) {
    top = std::min({top, l.Y1, l.Y2});
    bottom = std::max({bottom, l.Y1, l.Y2});
  }
  EXPECT_EQ(top, 10);
  EXPECT_EQ(bottom, 390);
  EXPECT_EQ(e_.Settings.StartAngle, 90);
  // Exact equality needs the same arithmetic: 36 degrees becomes about 0.6283 radians in extended
  // precision and is rounded to double once, at the end.
  EXPECT_EQ(e_.Settings.TurnAngle, static_cast<double>(std::numbers::pi_v<long double> * 36 / 180));
  EXPECT_EQ(target_.Repaints, 0);
}

TEST_F(DrawCommandTest, DepthZeroOfTheDefaultsDrawsNothing) {
  fields_.Depth = 0;
  const engine::DrawStats stats = Draw();
  EXPECT_EQ(stats.Segments, 0u);
  // With no segment to widen it, the box keeps its inverted starting limits, minimum 10000 and
  // maximum -10000.
  EXPECT_EQ(e_.Box.MaxX, -10000.0);
  EXPECT_EQ(e_.Box.MinY, 10000.0);
}

TEST_F(DrawCommandTest, UpperAndLowerCaseAxiomsDrawTheSameFigure) {
  Draw();
  const auto upper = target_.Lines;
  target_.Lines.clear();
  fields_.Edit[4] = "[x]++[x]++[x]++[x]++[x]";
  Draw();
  EXPECT_EQ(target_.Lines, upper);
}

TEST_F(DrawCommandTest, StartAngleSetsTheFirstDirection) {
  struct Case {
    const char* Start;
    enginetest::Line Expected;
  };
  fields_.Edit[4] = "f";
  fields_.Edit[9] = "";
  fields_.Depth = 0;
  // Rows grow downwards, so 0 points up (row 390 to 10), 90 right (column 10 to 390) and 180 down.
  // The single segment is stretched over the full 380 pixels.
  for (const Case c : {Case{"0", {10, 390, 10, 10}}, Case{"90", {10, 390, 390, 390}}, Case{"180", {10, 10, 10, 390}}}) {
    fields_.Edit[0] = c.Start;
    target_.Lines.clear();
    Draw();
    ASSERT_EQ(target_.Lines.size(), 1u);
    EXPECT_EQ(target_.Lines[0], c.Expected) << c.Start;
  }
}

TEST_F(DrawCommandTest, ModeOneRepaintsPerSegment) {
  fields_.DrawMode = 1;
  Draw();
  EXPECT_EQ(e_.Settings.DrawMode, 1);
  EXPECT_EQ(target_.Repaints, 7920);
}

struct FieldErrorCase {
  const char* Name;
  int Field;
  std::string Text;
  std::string Message;
  // Still in degrees: 36 when a later field fails, since the conversion to radians has not
  // happened yet, and -1 when the turn field or the one before it fails.
  double TurnAngleAfter;  // what the turn angle holds when the command stops
};

class DrawCommandFieldTest : public testing::TestWithParam<FieldErrorCase> {};

TEST_P(DrawCommandFieldTest, StopsAtTheFirstBadFieldWithItsMessage) {
  const FieldErrorCase& c = GetParam();
  engine::Engine e;
  // The -1 values and mode 0 differ from what the command would store, so an untouched setting can
  // be told from a written one.
  e.Settings = {rtl::clBlue, -1, -1, -1, -1, 0};
  engine::DrawFields fields = engine::DefaultFields();
  fields.Edit[6] = "x=q";
  fields.Edit[std::size_t(c.Field)] = c.Text;
  fields.DrawMode = 1;
  enginetest::RecordingTarget target;
  try {
    engine::RunDrawCommand(e, target, fields);
    // Returns from the test at once, so the state checks below run only after an exception.
    FAIL();
  } catch (const rtl::Exception& error) {
    EXPECT_EQ(error.Message(), c.Message);
  }
  EXPECT_TRUE(target.Lines.empty());
  // Renewed before the fields are read.
  EXPECT_EQ(e.Box.MinX, 10000.0);
  EXPECT_EQ(e.Settings.DrawMode, 1);
  EXPECT_EQ(e.Rules.Lookup('x'), "q");
  // Fields before the bad one hold their new values, later ones the old.
  EXPECT_EQ(e.Settings.StartAngle, c.Field > 0 ? 90 : -1);
  EXPECT_EQ(e.Settings.TurnAngle, c.TurnAngleAfter);
  EXPECT_EQ(e.Settings.StepScale, c.Field > 2 ? 1 : -1);
  // No case gets past field 3, so the noise is never stored.
  EXPECT_EQ(e.Settings.Noise, -1);
}

// 1e400 is well-formed but beyond the range of double, hence the overflow message instead of the
// one for malformed text.
INSTANTIATE_TEST_SUITE_P(Cases, DrawCommandFieldTest,
                         testing::Values(FieldErrorCase{"BadStart", 0, "abc", "'abc' は浮動小数点数ではありません", -1},
                                         FieldErrorCase{"BadTurn", 1, "3 6", "'3 6' は浮動小数点数ではありません", -1},
                                         FieldErrorCase{"BadScale", 2, "1.0x", "'1.0x' は浮動小数点数ではありません",
                                                        36},
                                         FieldErrorCase{"EmptyNoise", 3, "", "'' は浮動小数点数ではありません", 36},
                                         FieldErrorCase{"HugeNoise", 3, "1e400", "浮動小数点数のオーバーフロー", 36}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(DrawCommandErrorTest, ZeroExtentDividesByZeroBeforeDrawing) {
  engine::Engine e;
  engine::DrawFields fields = engine::DefaultFields();
  // A zero step leaves all vertices on one point, so the box has no extent to divide by when the
  // figure is fitted.
  fields.Edit[2] = "0";
  fields.Edit[4] = "f";
  fields.Edit[9] = "";
  fields.Depth = 1;
  enginetest::RecordingTarget target;
  EXPECT_THROW(engine::RunDrawCommand(e, target, fields), rtl::EZeroDivide);
  EXPECT_TRUE(target.Lines.empty());
}

TEST(DrawCommandErrorTest, SecondDrawWithNoiseDiffersAndContinuesTheSequence) {
  engine::Engine e;
  // Seeded once and not again between draws: the second draw takes later random numbers, which
  // moves the segments but keeps their count.
  e.Random.Seed(1);
  engine::DrawFields fields = engine::DefaultFields();
  fields.Depth = 3;
  fields.Edit[3] = "0.1";
  enginetest::RecordingTarget first, second;
  engine::RunDrawCommand(e, first, fields);
  engine::RunDrawCommand(e, second, fields);
  EXPECT_EQ(first.Lines.size(), second.Lines.size());
  EXPECT_NE(first.Lines, second.Lines);
  // Without noise the position in the random sequence no longer matters, so two draws match
  // exactly.
  fields.Edit[3] = "0";
  enginetest::RecordingTarget third, fourth;
  engine::RunDrawCommand(e, third, fields);
  engine::RunDrawCommand(e, fourth, fields);
  EXPECT_EQ(third.Lines, fourth.Lines);
}

}  // namespace
