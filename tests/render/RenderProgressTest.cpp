// The progress line of a long render, shown from the start and at every step,
// from the job's own counts or from the engine's passes.
#include "cli/RenderProgress.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/PassProgress.h"

namespace {

using std::chrono::milliseconds;
using Clock = cli::RenderProgress::Clock;

TEST(RenderProgress, ShowsThePassItsPercentAndTimeLeftThenClearsTheLine) {
  std::ostringstream line;
  {
    cli::RenderProgress progress(&line, milliseconds(0), milliseconds(0));
    progress.Pass("drawing rows 1 to 8 of 16", 200);
    progress.StepTo(50);
    progress.Pass("writing", 0);
  }
  const std::string pass = "\rlsystem-render: drawing rows 1 to 8 of 16";
  // A shorter line covers what is left of the longer one before.
  const std::string writing = "lsystem-render: writing, 0:00", longest = pass + "  25%, 0:00 left";
  EXPECT_EQ(line.str(), pass + "   0%" + longest + "\r" + writing +
                            std::string(longest.size() - 1 - writing.size(), ' ') + "\r" +
                            std::string(longest.size() - 1, ' ') + "\r");
}

TEST(RenderProgress, StaysSilentBeforeItsStart) {
  std::ostringstream line;
  {
    cli::RenderProgress progress(&line, milliseconds(60000), milliseconds(0));
    progress.Pass("drawing", 10);
    for (int i = 0; i < 10; ++i) progress.Step();
  }
  EXPECT_EQ(line.str(), "");
}

// A clock the test moves.
Clock::time_point fakeNow{};
Clock::time_point FakeNow() { return fakeNow; }

struct EngineCase {
  const char* Name;
  engine::PassProgress::Kind Kind;
  std::uint64_t Total, Done;
  std::uint64_t JobTotal;  // the job's own pass: 0 counts nothing
  std::string Line;        // 5 s after the start, 4 s after the pass began
};

void PrintTo(const EngineCase& c, std::ostream* out) { *out << c.Name; }

class EnginePassLine : public testing::TestWithParam<EngineCase> {};

TEST_P(EnginePassLine, ShowsThePassItsPercentAndTimeLeft) {
  const EngineCase& c = GetParam();
  std::ostringstream line;
  engine::PassProgress passes;
  {
    cli::RenderProgress progress(&line, milliseconds(2000), milliseconds(200), FakeNow);
    progress.Pass("drawing rows 1 to 8 of 16", c.JobTotal);
    progress.Follow(&passes);
    fakeNow += milliseconds(1000);
    passes.Start(c.Kind, c.Total);
    progress.LookAtPasses();  // seen starting, before the line shows
    fakeNow += milliseconds(4000);
    passes.Add(c.Done);
    progress.LookAtPasses();
    EXPECT_EQ(line.str(), c.Line);
    progress.Follow(nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EnginePassLine,
                         testing::Values(EngineCase{"Measuring", engine::PassProgress::Kind::Measuring, 400, 100, 0,
                                                    "\rlsystem-render: measuring  25%, 0:12 left"},
                                         EngineCase{"Drawing", engine::PassProgress::Kind::Drawing, 1000, 750, 0,
                                                    "\rlsystem-render: drawing  75%, 0:01 left"},
                                         // Moves not counted ahead: the time taken.
                                         EngineCase{"NoTotal", engine::PassProgress::Kind::Drawing, 0, 750, 0,
                                                    "\rlsystem-render: drawing, 0:04"},
                                         // The job's pass counts its own steps, which show as they
                                         // come, but not the engine's measuring, which then shows.
                                         EngineCase{"JobCounts", engine::PassProgress::Kind::Drawing, 1000, 750, 200,
                                                    ""},
                                         EngineCase{"JobCountsNoMeasuring", engine::PassProgress::Kind::Measuring, 400,
                                                    100, 200, "\rlsystem-render: measuring  25%, 0:12 left"}),
                         [](const testing::TestParamInfo<EngineCase>& info) { return std::string(info.param.Name); });

}  // namespace
