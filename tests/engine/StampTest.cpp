// The first segment of each pixel as the drawing pass stamps it directly, in
// order and on threads, against the same pass with every segment through Polyline.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/FastTurtle.h"
#include "engine/Turtle.h"
#include "runtime/FirstTouch.h"

namespace {

struct StampCase {
  std::string Name;
  std::string Axiom;
  std::vector<std::string> Rules;
  int Depth;
  double TurnAngle, StepScale;
};

struct Stamped {
  std::vector<std::uint64_t> Stamps;
  engine::PassCounts Counts;
};

// Measures and then draws the figure on a fresh canvas, and returns a copy of the stamps because
// their owner is local to this function. With direct false the segments go through Polyline; an
// empty path leaves the choice to the engine.
Stamped Draw(const StampCase& c, bool direct, unsigned threads, std::optional<engine::PassPath> path) {
  engine::Engine e;
  e.Rules.Reset();
  for (const std::string& line : c.Rules) e.Rules.ApplyRuleLine(line);
  // The last two zeros turn off the noise and the repaint after each segment.
  e.Settings = {rtl::clBlue, 0, c.TurnAngle, c.StepScale, 0, 0};
  e.Threads = threads;
  e.Box.Reset();
  rtl::Bitmap8 start(400, 400);
  rtl::FirstTouch stamps(start, rtl::clBlue);
  engine::StampTarget target(stamps, direct);
  e.Turtle = {0, 0, 1.5707963267948966, 1.0};
  engine::FastTurtle::Run(e, target, c.Depth, c.Axiom, true, std::nullopt);
  // Measuring moved the turtle, so it returns to the same start; from elsewhere the drawing would
  // not match the measured box.
  e.Turtle = {0, 0, 1.5707963267948966, 1.0};
  const engine::PassCounts counts = engine::FastTurtle::Run(e, target, c.Depth, c.Axiom, false, path);
  return {std::vector<std::uint64_t>(stamps.Stamps(), stamps.Stamps() + 400 * 400), counts};
}

class StampTest : public testing::TestWithParam<StampCase> {};

TEST_P(StampTest, DirectStampsEqualThoseThroughPolyline) {
  const StampCase& c = GetParam();
  const Stamped reference = Draw(c, false, 1, std::nullopt);
  ASSERT_EQ(reference.Counts.Path, engine::PassPath::CallbackTapes);
  // Two untouched canvases would compare equal, so the reference must have stamped something.
  ASSERT_TRUE(std::any_of(reference.Stamps.begin(), reference.Stamps.end(), [](std::uint64_t s) { return s > 0; }));
  struct Run {
    unsigned Threads;
    std::optional<engine::PassPath> Path;
  };
  // The first two runs leave the path open, and the last two demand one.
  for (const Run run : {Run{1, std::nullopt}, Run{0, std::nullopt}, Run{1, engine::PassPath::DrawTapes},
                        Run{4, engine::PassPath::DrawThreads}}) {
    const Stamped direct = Draw(c, true, run.Threads, run.Path);
    const std::string where =
        std::string(engine::PathName(direct.Counts.Path)) + ", threads " + std::to_string(run.Threads);
    // A direct run that fell back to the callback path would compare that path with itself.
    EXPECT_NE(direct.Counts.Path, engine::PassPath::CallbackTapes) << where;
    if (run.Path) {
      EXPECT_EQ(direct.Counts.Path, *run.Path) << where;
    }
    EXPECT_EQ(direct.Counts.Segments, reference.Counts.Segments) << where;
    EXPECT_TRUE(direct.Stamps == reference.Stamps) << where;
  }
}

// DefaultFigure turns by 36 degrees at a time, so each ++ sets its five arms 72 degrees apart. At
// its deepest level ShrinkingTree has a step of 0.6^8, about 0.017 of the first.
INSTANTIATE_TEST_SUITE_P(Figures, StampTest,
                         testing::Values(StampCase{"DefaultFigure", "[x]++[x]++[x]++[x]++[x]", enginetest::DefaultRules,
                                                   8, 0.62831853071795862, 1},
                                         // long lines across the canvas and groups that return
                                         StampCase{"Branches", "a", {"a=f[+a]-a[b]", "b=+b-b+"}, 15, 0.5, 0.9},
                                         // lines of two pixels, one or none, which revisit pixels
                                         StampCase{"ShrinkingTree", "|a", {"a=|+[a]--[a]+|a"}, 8, 0.62831853071795862, 0.6}),
                         [](const testing::TestParamInfo<StampCase>& info) { return info.param.Name; });

}  // namespace
