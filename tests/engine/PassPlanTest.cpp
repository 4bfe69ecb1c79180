// The pass plan: which way a pass runs, on how many threads and whether it
// passes over whole expansions, from the facts of the pass.
#include <gtest/gtest.h>

#include <string>

#include "engine/PassPlan.h"

namespace {

using engine::PassPath;

struct PlanCase {
  const char* Name;
  engine::PassFacts Facts;
  PassPath Path;
  std::size_t Threads;
  bool Expansions;
  bool Memo = true;  // the tables per level are built
};

engine::PassFacts Measuring(std::uint64_t moves, std::size_t cores) {
  engine::PassFacts f;
  f.MeasureOnly = true;
  f.Expansions = true;
  f.Moves = moves;
  f.Cores = cores;
  return f;
}

engine::PassFacts Drawing(std::uint64_t moves, std::size_t cores) {
  engine::PassFacts f = Measuring(moves, cores);
  f.MeasureOnly = false;
  f.Direct = true;
  f.Checkpoints = true;
  f.MaskPixels = 400 * 400;
  return f;
}

template <typename Change>
engine::PassFacts With(engine::PassFacts f, Change change) {
  change(f);
  return f;
}

constexpr std::uint64_t Depth5 = 7000, Depth8 = 700000, Depth10 = 13800000, Depth11 = 61000000, Depth12 = 273000000;

class PassPlanTest : public testing::TestWithParam<PlanCase> {};

TEST_P(PassPlanTest, ChoosesByFactsAndCost) {
  const PlanCase& c = GetParam();
  const engine::PassChoice choice = engine::ChoosePath(c.Facts);
  EXPECT_EQ(engine::PathName(choice.Path), std::string(engine::PathName(c.Path)));
  EXPECT_EQ(choice.Threads, c.Threads);
  EXPECT_EQ(choice.Expansions, c.Expansions);
  EXPECT_EQ(choice.Memo, c.Memo);
  EXPECT_TRUE(engine::PathFits(choice.Path, c.Facts));
}

INSTANTIATE_TEST_SUITE_P(
    Facts, PassPlanTest,
    testing::Values(
        // small passes: in order, no effects computed, no thread started
        PlanCase{"Depth5Measuring", Measuring(Depth5, 15), PassPath::MeasureTapes, 1, false},
        PlanCase{"Depth5Drawing", Drawing(Depth5, 15), PassPath::DrawTapes, 1, false},
        PlanCase{"Depth8MeasuringInOrder", Measuring(Depth8, 15), PassPath::MeasureTapes, 1, false},
        PlanCase{"Depth8DrawingFromCheckpoints", Drawing(Depth8, 15), PassPath::DrawThreads, 4, false},
        PlanCase{"Depth8DrawingWithoutCheckpoints", With(Drawing(Depth8, 15), [](auto& f) { f.Checkpoints = false; }),
                 PassPath::DrawTapes, 1, false},
        // threads walk every move where that is cheaper than effects
        PlanCase{"Depth10Measuring", Measuring(Depth10, 15), PassPath::MeasureThreads, 15, false},
        PlanCase{"Depth10MeasuringOneThread", Measuring(Depth10, 1), PassPath::MeasureTapes, 1, false},
        PlanCase{"Depth11Measuring", Measuring(Depth11, 15), PassPath::MeasureThreads, 15, false},
        PlanCase{"Depth11Drawing", Drawing(Depth11, 15), PassPath::DrawThreads, 15, false},
        // whole expansions where the moves per thread pay for them
        PlanCase{"Depth11MeasuringOneThread", Measuring(Depth11, 1), PassPath::MeasureTapes, 1, true},
        PlanCase{"Depth12Measuring", Measuring(Depth12, 15), PassPath::ExpansionTasks, 15, true},
        PlanCase{"Depth12Drawing", Drawing(Depth12, 15), PassPath::ExpansionTasks, 15, true},
        PlanCase{"Depth11DrawingOneThread", Drawing(Depth11, 1), PassPath::DrawTapes, 1, true},
        // without groups no task splits off: measuring in order, drawing from its checkpoints
        PlanCase{"WithoutGroupsMeasuring", With(Measuring(Depth11, 15), [](auto& f) { f.Groups = false; }),
                 PassPath::MeasureTapes, 1, true},
        // measuring in order without groups, effects pay from far fewer moves (Hilbert depth 12, Koch depth 8)
        PlanCase{"WithoutGroupsMeasuringHilbert12", With(Measuring(16777215, 15), [](auto& f) { f.Groups = false; }),
                 PassPath::MeasureTapes, 1, true},
        PlanCase{"WithoutGroupsMeasuringKoch8", With(Measuring(65536, 1), [](auto& f) { f.Groups = false; }),
                 PassPath::MeasureTapes, 1, true},
        PlanCase{"WithoutGroupsMeasuringDragon14", With(Measuring(16384, 1), [](auto& f) { f.Groups = false; }),
                 PassPath::MeasureTapes, 1, false},
        PlanCase{"WithoutGroupsDrawingHilbert12OneThread",
                 With(Drawing(16777215, 1), [](auto& f) { f.Groups = false; }), PassPath::DrawTapes, 1, false},
        PlanCase{"WithoutGroupsDrawingDeep", With(Drawing(Depth12, 15), [](auto& f) { f.Groups = false; }),
                 PassPath::DrawThreads, 15, true},
        PlanCase{"WithoutGroupsDrawing", With(Drawing(Depth10, 15), [](auto& f) { f.Groups = false; }),
                 PassPath::DrawThreads, 15, false},
        PlanCase{"WithoutGroupsOrCheckpointsDrawingInOrder",
                 With(Drawing(Depth11, 15), [](auto& f) { f.Groups = false, f.Checkpoints = false; }),
                 PassPath::DrawTapes, 1, true},
        // the target records first segments: counted in order
        PlanCase{"StampsMeasureInOrder", With(Measuring(Depth12, 15), [](auto& f) { f.Stamps = true; }),
                 PassPath::MeasureTapes, 1, true},
        PlanCase{"StampsDrawWithoutTasks", With(Drawing(Depth12, 15), [](auto& f) { f.Stamps = true; }),
                 PassPath::DrawThreads, 15, true},
        PlanCase{"StampsDrawInOrderWithoutCheckpoints",
                 With(Drawing(Depth12, 15), [](auto& f) { f.Stamps = true, f.Checkpoints = false; }),
                 PassPath::DrawTapes, 1, true},
        // a bit a pixel: masks cheap to merge, but as many as fit in memory beside the canvas
        PlanCase{"BitsDrawing4096",
                 With(Drawing(Depth12, 15), [](auto& f) { f.MaskPixels = 4096 * 4096, f.MaskBits = 1; }),
                 PassPath::ExpansionTasks, 15, true},
        PlanCase{"BitsDrawing16384",
                 With(Drawing(Depth12, 15), [](auto& f) { f.MaskPixels = 16384 * 16384, f.MaskBits = 1; }),
                 PassPath::ExpansionTasks, 3, true},
        PlanCase{"BitsDrawing16384Depth8",
                 With(Drawing(Depth8, 15), [](auto& f) { f.MaskPixels = 16384 * 16384, f.MaskBits = 1; }),
                 PassPath::DrawThreads, 2, false},
        // each segment through the target (mode 1)
        PlanCase{"Callback", With(Drawing(Depth10, 15), [](auto& f) { f.Direct = false; }), PassPath::CallbackTapes, 1,
                 false},
        PlanCase{"CallbackDeep", With(Drawing(Depth12, 1), [](auto& f) { f.Direct = false; }), PassPath::CallbackTapes,
                 1, false},
        // noise: tasks where groups are, else in order
        PlanCase{"Noisy", With(Measuring(Depth8, 15), [](auto& f) { f.Noisy = true; }), PassPath::NoisyThreads, 15,
                 false},
        PlanCase{"NoisyDeep", With(Measuring(Depth12, 1), [](auto& f) { f.Noisy = true; }), PassPath::NoisyTapes, 1,
                 false},
        PlanCase{"NoisySmall", With(Measuring(Depth5, 15), [](auto& f) { f.Noisy = true; }), PassPath::NoisyTapes, 1,
                 false},
        PlanCase{"NoisyWithoutGroups", With(Measuring(Depth8, 15), [](auto& f) { f.Noisy = true, f.Groups = false; }),
                 PassPath::NoisyTapes, 1, false},
        PlanCase{"NoiseNotFinite", With(Measuring(Depth8, 1), [](auto& f) { f.Noisy = true, f.NoiseFinite = false; }),
                 PassPath::Walker, 1, false},
        // what only the token walk takes
        PlanCase{"StepsOverflow", With(Drawing(Depth10, 15), [](auto& f) { f.StepsFinite = false; }), PassPath::Walker,
                 1, false},
        PlanCase{"HeadingsDoNotRepeat", With(Measuring(Depth12, 15), [](auto& f) { f.HeadingsRepeat = false; }),
                 PassPath::Walker, 1, false},
        PlanCase{"AtTheMemosDepth", With(Measuring(Depth5, 15), [](auto& f) { f.Depth = engine::MaxMemoDepth; }),
                 PassPath::MeasureTapes, 1, false},
        // beyond the memo's depth: chosen from the depth alone, before any table is built
        PlanCase{"BeyondTheMemo", With(engine::PassFacts{}, [](auto& f) { f.Depth = engine::MaxMemoDepth + 1; }),
                 PassPath::Walker, 1, false, false},
        PlanCase{"BeyondTheMemoDrawing",
                 With(Drawing(Depth12, 15), [](auto& f) { f.Depth = engine::MaxMemoDepth + 1; }), PassPath::Walker, 1,
                 false, false}),
    [](const testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.Name); });

TEST(PassPlanTest, AForcedPathRunsOnThreadsWhereItFits) {
  const engine::PassChoice forced = engine::ForcedPath(PassPath::ExpansionTasks, Measuring(Depth5, 1));
  EXPECT_EQ(forced.Path, PassPath::ExpansionTasks);
  EXPECT_EQ(forced.Threads, 2u);
  EXPECT_TRUE(forced.Expansions);
  // A path that does not fit gives way to the plan's own choice.
  const engine::PassChoice instead = engine::ForcedPath(PassPath::DrawTapes, Measuring(Depth5, 1));
  EXPECT_EQ(instead.Path, PassPath::MeasureTapes);
  EXPECT_TRUE(instead.Expansions);
  // Where threads could not finish exactly: the same pass in order.
  const engine::PassChoice inOrder = engine::InOrder(Drawing(Depth12, 15));
  EXPECT_EQ(inOrder.Path, PassPath::DrawTapes);
  EXPECT_EQ(inOrder.Threads, 1u);
}

}  // namespace
