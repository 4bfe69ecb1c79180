// The progress line of a long render, shown from the start and at every step.
#include "cli/RenderProgress.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using std::chrono::milliseconds;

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

}  // namespace
