// A figure whose headings never repeat keeps the engine's memory bounded:
// run in a child under an address-space limit that a table of every
// heading met would outgrow.
#include <gtest/gtest.h>

#include <new>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/Engine.h"
#include "engine/Turtle.h"
#include "runtime/Bitmap8.h"

namespace {

enum class End { Finished, OutOfMemory, Other };

// Runs the work in a child process with so many bytes of address space.
End RunUnderLimit(rlim_t bytes, void (*work)()) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_AS, &limit);
    try {
      work();
    } catch (const std::bad_alloc&) {
      ::_exit(1);
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) return End::Other;
  return WEXITSTATUS(status) == 0 ? End::Finished : WEXITSTATUS(status) == 1 ? End::OutOfMemory : End::Other;
}

// f=f+f+f+f at 36 degrees, depth 11: four million moves, each on a heading of
// its own (a table of them all took about 750 MB).
void DrawDriftingFigure() {
  engine::Engine e;
  e.Threads = 1;  // each thread's stack and heap arena would count against the limit
  e.Rules.Reset();
  e.Rules.ApplyRuleLine("f=f+f+f+f");
  e.Settings = {rtl::clBlue, 0, 3.14159265358979323846 / 5, 1, 0, 0};
  e.Box.Reset();
  rtl::Bitmap8 canvas(40, 40);
  engine::BitmapTarget target(canvas);
  e.Turtle = {0, 0, 0, 1.0};
  engine::RunTurtle(e, target, 11, "f", true);
  e.Turtle = {0, 0, 0, 1.0};
  engine::RunTurtle(e, target, 11, "f", false);
}

TEST(BoundedMemoryTest, HeadingsThatNeverRepeatDrawIn256MB) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "needs an address-space limit";
#endif
  EXPECT_EQ(RunUnderLimit(rlim_t(256) << 20, DrawDriftingFigure), End::Finished);
}

}  // namespace
