// A stop request from another thread ends every kind of pass with the silent
// error, threads included; a flag set before the Draw ends it before any work.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/DrawCommand.h"
#include "engine/Engine.h"
#include "engine/Turtle.h"
#include "runtime/Bitmap8.h"
#include "runtime/Errors.h"

namespace {

// Raises the flag from another thread at its first call once armed: the
// drawing pass has begun then. WantsBitmap false makes every segment go
// through PlotSegment.
class StoppingTarget : public engine::BitmapTarget {
 public:
  StoppingTarget(rtl::Bitmap8& bitmap, std::atomic<bool>& flag, bool wantsBitmap)
      : BitmapTarget(bitmap), flag_(flag), wantsBitmap_(wantsBitmap) {}
  bool Armed = false;

  rtl::Bitmap8* DirectBitmap() override {
    Trip();
    return wantsBitmap_ ? BitmapTarget::DirectBitmap() : nullptr;
  }
  void SetPenColor(rtl::TColor color) override {
    Trip();
    BitmapTarget::SetPenColor(color);
  }
  void Polyline(int x1, int y1, int x2, int y2) override {
    Trip();
    BitmapTarget::Polyline(x1, y1, x2, y2);
  }

 private:
  void Trip() {
    if (!Armed) return;
    Armed = false;
    std::thread([this] { flag_ = true; }).join();
  }

  std::atomic<bool>& flag_;
  bool wantsBitmap_;
};

struct StopCase {
  const char* Path;
  std::string Axiom;
  std::vector<std::string> Rules;
  int Depth;
  double Noise;
  unsigned Threads;
  std::int32_t DrawMode;
  bool Drawing;      // stop the drawing pass (after a whole measuring pass), else the measuring pass
  bool WantsBitmap;  // the drawing pass may write pixels directly
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.Path; }

// Four groups of 4^depth moves each: endless at depth 20, quick at depth 8.
const char* const Groups = "[f]+[f]+[f]+[f]";
// Branches on branches, whose pixels take long to draw, and which stay
// endless at depth 20 where the straight lines above pass over their
// whole expansions in an instant.
const char* const Bush = "f=ff+[+f-f-f]-[-f+f+f]";

class StopTest : public testing::TestWithParam<StopCase> {};

TEST_P(StopTest, EndsThePassWithTheSilentError) {
  const StopCase& c = GetParam();
  std::atomic<bool> flag{false};
  engine::Engine e;
  e.Stop = &flag;
  e.Threads = c.Threads;
  e.Rules.Reset();
  for (const std::string& line : c.Rules) e.Rules.ApplyRuleLine(line);
  e.Settings = {rtl::clBlue, 0, 0.5, 1, c.Noise, c.DrawMode};
  e.Box.Reset();
  rtl::Bitmap8 canvas(400, 400);
  StoppingTarget target(canvas, flag, c.WantsBitmap);
  e.Turtle = {0, 0, 0, 1.0};
  if (!c.Drawing) {
    // The pass does not end by itself: the flag may come before it starts or
    // while it runs, and either way it must end with EAbort.
    std::thread stopper([&flag] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      flag = true;
    });
    EXPECT_THROW(engine::RunTurtle(e, target, c.Depth, c.Axiom, true), rtl::EAbort);
    stopper.join();
    return;
  }
  if (c.Depth > 100) e.Box = {1, -1, 1, -1};  // a walk that would never end measuring
  else engine::RunTurtle(e, target, c.Depth, c.Axiom, true);
  e.Turtle = {0, 0, 0, 1.0};
  target.Armed = true;
  EXPECT_THROW(engine::RunTurtle(e, target, c.Depth, c.Axiom, false), rtl::EAbort);
  EXPECT_TRUE(flag);
}

INSTANTIATE_TEST_SUITE_P(
    EveryPath, StopTest,
    testing::Values(StopCase{"WalkBeyondTheMemoDepth", "f", {"f=ff"}, 5000, 0, 1, 0, false, true},
                    StopCase{"MeasuringTapes", Groups, {Bush}, 20, 0, 1, 0, false, true},
                    StopCase{"MeasuringOnThreads", Groups, {Bush}, 20, 0, 0, 0, false, true},
                    StopCase{"NoisyMeasuringTapes", Groups, {"f=ffff"}, 20, 0.1, 1, 0, false, true},
                    StopCase{"NoisyMeasuringOnThreads", Groups, {"f=ffff"}, 20, 0.1, 0, 0, false, true},
                    StopCase{"DrawingWalkBeyondTheMemoDepth", "f", {"f=ff"}, 5000, 0, 1, 0, true, true},
                    StopCase{"DrawingTapes", Groups, {"f=ffff"}, 8, 0, 1, 0, true, true},
                    StopCase{"DrawingOnThreads", Groups, {"f=ffff"}, 8, 0, 0, 0, true, true},
                    StopCase{"NoisyDrawingTapes", Groups, {"f=ffff"}, 8, 0.1, 1, 0, true, true},
                    StopCase{"NoisyDrawingOnThreads", Groups, {"f=ffff"}, 8, 0.1, 0, 0, true, true},
                    StopCase{"SegmentsThroughTheTarget", Groups, {"f=ffff"}, 8, 0, 0, 0, true, false},
                    StopCase{"NoisySegmentsThroughTheTarget", Groups, {"f=ffff"}, 8, 0.1, 0, 0, true, false},
                    StopCase{"OneSegmentAfterAnother", Groups, {"f=ffff"}, 8, 0, 0, 1, true, true},
                    StopCase{"NoisyOneSegmentAfterAnother", Groups, {"f=ffff"}, 8, 0.1, 0, 1, true, true}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.Path); });

TEST(StopTest, AFlagSetBeforeTheDrawEndsItBeforeAnyWork) {
  std::atomic<bool> flag{true};
  engine::Engine e;
  e.Stop = &flag;
  rtl::Bitmap8 canvas(400, 400);
  std::atomic<bool> unused{false};
  StoppingTarget target(canvas, unused, true);
  target.Armed = true;
  engine::DrawFields fields;
  fields.Edit = {"90", "36", "1", "0", "f", "f=ff", "", "", "", ""};
  fields.Depth = 3;
  EXPECT_THROW(engine::RunDrawCommand(e, target, fields), rtl::EAbort);
  EXPECT_TRUE(target.Armed) << "the target was used";
  EXPECT_FALSE(unused);
}

// Threads draw into masks of their own; a stop must not throw away what they
// drew, or Esc would leave an empty canvas after seconds of drawing.
struct KeepCase {
  double Noise;
  int Depth;  // deep enough that the drawing pass outlasts the wait in every build
  const char* Rule;
};

void PrintTo(const KeepCase& c, std::ostream* out) { *out << "noise " << c.Noise << ", depth " << c.Depth; }

class StopKeepsDrawnTest : public testing::TestWithParam<KeepCase> {};

TEST_P(StopKeepsDrawnTest, ThreadsOfAStoppedDrawingPassLeaveTheirPixels) {
  std::atomic<bool> flag{false};
  engine::Engine e;
  e.Stop = &flag;
  e.Threads = 4;
  e.Rules.Reset();
  e.Rules.ApplyRuleLine(GetParam().Rule);
  e.Settings = {rtl::clBlue, 0, 0.5, 1, GetParam().Noise, 0};
  e.Box.Reset();
  rtl::Bitmap8 canvas(400, 400);
  engine::BitmapTarget target(canvas);
  e.Turtle = {0, 0, 0, 1.0};
  engine::RunTurtle(e, target, GetParam().Depth, Groups, true);
  e.Turtle = {0, 0, 0, 1.0};
  std::thread stopper([&flag] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    flag = true;
  });
  EXPECT_THROW(engine::RunTurtle(e, target, GetParam().Depth, Groups, false), rtl::EAbort);
  stopper.join();
  const rtl::TColor blue = rtl::clBlue;
  int drawn = 0;
  for (int y = 0; y < canvas.Height(); ++y)
    for (int x = 0; x < canvas.Width(); ++x) drawn += canvas.ColorAt(x, y) == blue;
  EXPECT_GT(drawn, 0);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutNoise, StopKeepsDrawnTest,
                         testing::Values(KeepCase{0, 9, Bush}, KeepCase{0.1, 11, "f=ffff"}));

}  // namespace
