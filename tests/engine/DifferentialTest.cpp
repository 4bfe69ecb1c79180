// The engine against the plain reference on random systems: the same counts,
// FitBox bit for bit, the same raster, and the generator left in the same state.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/Engine.h"
#include "engine/FastTurtle.h"
#include "engine/PassPlan.h"
#include "runtime/Bitmap8.h"
#include "runtime/Errors.h"
#include "runtime/LineMask.h"

namespace {

struct System {
  std::string Axiom;
  std::vector<std::string> Rules;
  int Depth;
  double StartAngle, TurnAngle, StepScale, Noise;  // radians
  std::int32_t DrawMode;
  std::uint32_t Seed;
  unsigned Threads = 0;  // of the engine; 0: one per core
  double StartX = 0, StartY = 0;
};

std::string Describe(const System& s) {
  std::string text = "axiom '" + s.Axiom + "' depth " + std::to_string(s.Depth);
  for (const std::string& r : s.Rules) text += " rule '" + r + "'";
  char numbers[240];
  std::snprintf(numbers, sizeof numbers, " start %.17g turn %.17g scale %.17g noise %.17g mode %d seed %u at (%a, %a)",
                s.StartAngle, s.TurnAngle, s.StepScale, s.Noise, s.DrawMode, s.Seed, s.StartX, s.StartY);
  return text + numbers;
}

struct Outcome {
  engine::PassCounts Measured, Drawn;
  // The progress each pass left, where it ended without an error.
  std::optional<engine::PassProgress::Reading> MeasuredProgress, DrawnProgress;
  engine::FitBox Box;
  engine::TurtleState Turtle;
  std::uint32_t RandomState = 0;
  std::vector<std::uint8_t> Pixels;
  std::optional<std::string> Error;
};

// The canvas the engine draws on: a byte a pixel, or a bit a pixel (as on
// canvases too large for a byte), which the drawing pass may set itself; or
// bytes on a canvas smaller than the square the figure is fitted into, which
// cuts off its lines at the right and bottom edges.
enum class Canvas { Bytes, Bits, Clipped };

class BitsTarget final : public engine::DrawTarget {
 public:
  void SetPenColor(rtl::TColor) override {}
  void Polyline(int x1, int y1, int x2, int y2) override { mask_.Polyline(x1, y1, x2, y2); }
  void RepaintNow() override {}
  engine::BitGrid DirectBits() override { return {mask_.Words(), mask_.Width(), mask_.Height(), mask_.WordsPerRow()}; }
  std::vector<std::uint8_t> Pixels() const {
    std::vector<std::uint8_t> pixels(std::size_t(400) * 400);
    for (int y = 0; y < 400; ++y) mask_.Row(y, pixels.data() + std::size_t(y) * 400);
    return pixels;
  }

 private:
  rtl::LineMask mask_{400, 400, false, rtl::clBlue};
};

Outcome RunSystem(const System& s, const enginetest::Interpreter& run, Canvas kind = Canvas::Bytes) {
  engine::Engine e;
  e.Threads = s.Threads;
  e.Rules.Reset();
  for (const std::string& line : s.Rules) e.Rules.ApplyRuleLine(line);
  e.Settings = {rtl::clBlue, 0, s.TurnAngle, s.StepScale, s.Noise, s.DrawMode};
  e.Random.Seed(s.Seed);
  e.Box.Reset();
  const int size = kind == Canvas::Clipped ? 250 : 400;
  rtl::Bitmap8 canvas(size, size);
  engine::BitmapTarget bytes(canvas);
  BitsTarget bits;
  engine::DrawTarget& target = kind == Canvas::Bits ? static_cast<engine::DrawTarget&>(bits) : bytes;
  Outcome out;
  engine::PassProgress progress;
  e.Progress = &progress;
  try {
    e.Turtle = {s.StartX, s.StartY, s.StartAngle, 1.0};
    out.Measured = run(e, target, s.Depth, s.Axiom, true);
    out.MeasuredProgress = progress.Read();
    e.Turtle = {s.StartX, s.StartY, s.StartAngle, 1.0};
    out.Drawn = run(e, target, s.Depth, s.Axiom, false);
    out.DrawnProgress = progress.Read();
  } catch (const rtl::Exception& error) {
    out.Error = error.Message();
  }
  out.Box = e.Box;
  out.Turtle = e.Turtle;
  out.RandomState = e.Random.State();
  if (kind == Canvas::Bits) out.Pixels = bits.Pixels();
  else
    for (int y = 0; y < size; ++y) out.Pixels.insert(out.Pixels.end(), canvas.Row(y), canvas.Row(y) + size);
  return out;
}

std::uint64_t Bits(double d) { return std::bit_cast<std::uint64_t>(d); }

// A pass's progress ends at the total it announced: every move it made.
void ExpectProgressReachedTotal(const std::optional<engine::PassProgress::Reading>& progress,
                                const engine::PassCounts& counts, engine::PassProgress::Kind kind, const char* pass) {
  if (!progress) return;
  SCOPED_TRACE(pass);
  EXPECT_EQ(progress->Of, kind);
  EXPECT_EQ(progress->Done, counts.Moves) << "path " << engine::PathName(counts.Path);
  EXPECT_EQ(progress->Total, counts.Moves) << "path " << engine::PathName(counts.Path);
}

// The default figure's rules.
const std::vector<std::string>& defaults = enginetest::DefaultRules;

// Upper bound of the symbols the reference would visit, to keep cases small.
double Visits(const System& s) {
  std::vector<double> cost(26, 1.0);
  engine::RuleTable rules;
  rules.Reset();
  for (const std::string& line : s.Rules) rules.ApplyRuleLine(line);
  for (int level = 0; level < s.Depth; ++level) {
    std::vector<double> next(26, 1.0);
    for (int l = 0; l < 26; ++l)
      for (const char c : rules.Lookup(char('a' + l))) next[l] += c >= 'a' && c <= 'z' ? cost[c - 'a'] : 1.0;
    cost = next;
  }
  double total = 0;
  for (const char c : s.Axiom) total += c >= 'a' && c <= 'z' ? cost[c - 'a'] : 1.0;
  return total;
}

System RandomSystem(std::mt19937& rng) {
  static const std::string symbols = "fffgg|ab++--[[]]2390 xf";
  auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
  auto text = [&](int maxLength) {
    std::string t;
    for (int n = pick(maxLength + 1); n > 0; --n) t += symbols[std::size_t(pick(int(symbols.size())))];
    return t;
  };
  static const double turns[] = {36, 90, 25.7, 60, 1, 120, 0.001, 45};
  static const double scales[] = {1, 0.5, 0.7, 1.3, 1, 2};
  System s;
  s.Axiom = text(8);
  for (const char letter : {'a', 'b', 'f'})
    if (pick(3) != 0) s.Rules.push_back(std::string(1, letter) + "=" + text(9));
  s.Depth = pick(7);
  s.StartAngle = double(pick(360)) * 3.14159265358979323846 / 180;
  s.TurnAngle = turns[pick(8)] * 3.14159265358979323846 / 180;
  s.StepScale = scales[pick(6)];
  s.Noise = pick(4) == 0 ? 0.05 * pick(5) : 0.0;
  s.DrawMode = pick(4) == 0 ? 1 : 0;
  s.Seed = std::uint32_t(rng());
  return s;
}

void ExpectSame(const System& s, const enginetest::Interpreter& engineRun = enginetest::RunEngine,
                Canvas canvas = Canvas::Bytes) {
  const Outcome fast = RunSystem(s, engineRun, canvas);
  const Outcome plain = RunSystem(s, enginetest::RunReference, canvas == Canvas::Clipped ? canvas : Canvas::Bytes);
  SCOPED_TRACE(Describe(s));
  EXPECT_EQ(fast.Error, plain.Error);
  EXPECT_EQ(fast.Measured.Moves, plain.Measured.Moves);
  EXPECT_EQ(fast.Measured.Segments, plain.Measured.Segments);
  EXPECT_EQ(fast.Drawn.Moves, plain.Drawn.Moves);
  EXPECT_EQ(fast.Drawn.Segments, plain.Drawn.Segments);
  EXPECT_EQ(Bits(fast.Box.MinX), Bits(plain.Box.MinX));
  EXPECT_EQ(Bits(fast.Box.MaxX), Bits(plain.Box.MaxX));
  EXPECT_EQ(Bits(fast.Box.MinY), Bits(plain.Box.MinY));
  EXPECT_EQ(Bits(fast.Box.MaxY), Bits(plain.Box.MaxY));
  EXPECT_EQ(Bits(fast.Turtle.X), Bits(plain.Turtle.X));
  EXPECT_EQ(Bits(fast.Turtle.Y), Bits(plain.Turtle.Y));
  // Turns that lead to no move may be passed over: the one thing they change
  // is the final heading.
  if (!fast.Measured.TurnsLeftOut && !fast.Drawn.TurnsLeftOut) {
    EXPECT_EQ(Bits(fast.Turtle.Heading), Bits(plain.Turtle.Heading));
  }
  EXPECT_EQ(Bits(fast.Turtle.StepLength), Bits(plain.Turtle.StepLength));
  EXPECT_EQ(fast.RandomState, plain.RandomState);
  EXPECT_TRUE(fast.Pixels == plain.Pixels) << "rasters differ";
  ExpectProgressReachedTotal(fast.MeasuredProgress, fast.Measured, engine::PassProgress::Kind::Measuring, "measuring");
  ExpectProgressReachedTotal(fast.DrawnProgress, fast.Drawn, engine::PassProgress::Kind::Drawing, "drawing");
}

TEST(DifferentialTest, RandomSystemsMatchTheReference) {
  std::mt19937 rng(20261222);
  int checked = 0;
  while (checked < 400) {
    const System s = RandomSystem(rng);
    if (Visits(s) > 200000) continue;
    ExpectSame(s);
    if (HasFailure()) return;
    ++checked;
  }
}

TEST(DifferentialTest, ChosenSystemsMatchTheReference) {
  const double pi = 3.14159265358979323846;
  const System systems[] = {
      {"[x]++[x]++[x]++[x]++[x]", defaults, 5, pi / 2, pi / 5, 1, 0, 0, 0},
      {"[x]++[x]++[x]++[x]++[x]", defaults, 4, pi / 2, pi / 5, 1, 0.1, 0, 77},
      {"[x]++[x]++[x]++[x]++[x]", defaults, 4, pi / 2, pi / 5, 1, 0, 1, 5},
      // a turn-heavy system: many turns, few moves
      {"a", {"a=+-+-+-a+-+-[b]", "b=++--++--f"}, 6, 0, 0.3, 0.9, 0, 0, 3},
      // an extent of zero: division by zero at the first drawn segment
      {"af", {"a=f"}, 2, 0, 1, 0, 0, 0, 9},
      // step overflow deep down
      {"a", {"a=f[+a]-a"}, 6, 0, 0.5, 1e80, 0, 0, 4},
      // far outside the canvas
      {"fg[f]", {"g=gggggggggg"}, 6, 0.3, 0.1, 1, 0, 0, 2},
      // the same two with noise, which takes each move's sines in order
      {"a", {"a=f[+a]-a"}, 6, 0, 0.5, 1e80, 0.1, 0, 4},
      {"fg[f]", {"g=gggggggggg"}, 6, 0.3, 0.1, 1, 0.2, 0, 2},
      // turns that lead to no move: at the end, before a "]", after the last
      // move of a group, before moves, and with turns so large they overflow
      {"a", {"a=" + std::string(500, '+') + "a"}, 2, 0, 0.1, 1, 0, 0, 12},
      {"f[fa]fa", {"a=+a-a+", "f=f"}, 6, 0.3, 0.7, 0.9, 0, 0, 13},
      {"[b]a", {"a=+a-a+", "b=f[fa]fa"}, 5, 0.3, 0.7, 0.9, 0.1, 0, 14},
      {"a[f3a]f", {"a=+a2-a+"}, 4, 0.3, 0.7, 0.9, 0, 0, 15},
      {"fa", {"a=+a+a"}, 6, 0, 3e306, 1, 0, 0, 16},
      {"fa", {"a=+a+a"}, 6, 0, 1e306, 1, 0, 0, 16},
      {"fa", {"a=+a+a"}, 6, 0, 1e304, 1, 0, 0, 17},
      {"fa]f", {"a=+a+a"}, 6, 0, 1e304, 1, 0, 1, 18},
      // noise with groups opening and closing between moves, and a stray "]"
      {"a[b]f", {"a=[f[+f]]g[[b]]-f]f", "b=f|[g]+f"}, 5, 0.2, 0.4, 0.8, 0.15, 0, 8},
  };
  for (const System& s : systems) ExpectSame(s);
}

TEST(DifferentialTest, PassesOnThreadsMatchTheReference) {
  // Large enough for the drawing pass to split into chunks, and with noise into tasks.
  for (const double noise : {0.0, 0.1}) {
    const System s{"[x]++[x]++[x]++[x]++[x]", defaults, 8, 1.5707963267948966, 0.62831853071795862, 1, noise, 0, 11};
    ExpectSame(s);
    System inOrder = s;
    inOrder.Threads = 1;
    ExpectSame(inOrder);
    if (std::thread::hardware_concurrency() < 2) continue;
    engine::Engine e;
    e.Rules.Reset();
    for (const std::string& line : s.Rules) e.Rules.ApplyRuleLine(line);
    e.Settings = {rtl::clBlue, 0, s.TurnAngle, s.StepScale, s.Noise, 0};
    e.Box.Reset();
    rtl::Bitmap8 canvas(400, 400);
    engine::BitmapTarget target(canvas);
    e.Turtle = {0, 0, s.StartAngle, 1.0};
    // Without noise, 700,000 moves measure faster in order than on threads;
    // the drawing pass splits at the measuring pass's checkpoints.
    const engine::PassPath measuring = noise > 0 ? engine::PassPath::NoisyThreads : engine::PassPath::MeasureTapes;
    EXPECT_EQ(engine::RunTurtleCounted(e, target, s.Depth, s.Axiom, true).Path, measuring) << "noise " << noise;
    e.Turtle = {0, 0, s.StartAngle, 1.0};
    const engine::PassPath drawing = noise > 0 ? engine::PassPath::NoisyThreads : engine::PassPath::DrawThreads;
    EXPECT_EQ(engine::RunTurtleCounted(e, target, s.Depth, s.Axiom, false).Path, drawing) << "noise " << noise;
  }
}

// Whole expansions are added as integers on the mantissa where their walk stays
// inside one binade of each axis. Starts on and a few units in the last place
// beside powers of two, of both signs on both axes, with steps of about a unit
// in the last place (half a unit: the ties of the double rounding), so that
// walks cross binade edges in the middle of expansions, or just do not.
TEST(DifferentialTest, StartsAtBinadeEdgesMatchTheReference) {
  const double pi = 3.14159265358979323846;
  const std::string sixteen = "a=" + std::string(16, 'f');
  struct Walk {
    std::string Axiom;
    std::vector<std::string> Rules;
    int Depth;
    double TurnAngle, StepScale;
  };
  const Walk walks[] = {
      {"a", {sixteen}, 1, 0, 0x1p-53},                       // half a unit from [1, 2): every sum a tie
      {"a", {sixteen}, 1, 0, 0x1.0000000000001p-53},         // just above a tie
      {"a", {sixteen}, 1, 0, 0x1.8p-52},                     // one and a half units
      {"aga", {"a=bbbb", "b=ff+fgf-ff"}, 3, 1e-9, 0x1p-17},  // nested expansions, both axes
      {"[a]+[a]-a", {"a=bfbgb", "b=f+f-ff[+f]f"}, 4, 0.3, 0x1p-20},
      // branches hung from a trunk that stays on the start's line: their walks
      // across the edge start again from the same values, or from one next to them
      {"f", {"f=ff+[+f-f-f]-[-f+f+f]"}, 4, pi / 8, 0x1p-13},
  };
  for (const Walk& w : walks)
    for (const double edge : {0x1p-3, 1.0, 2.0, 0x1p5, 0x1p40})
      for (const int ulps : {-3, -1, 0, 1, 2})
        for (const double sign : {1.0, -1.0})
          for (const double heading : {pi / 2, -pi / 2, 0.0, pi}) {
            const double start =
                sign * (ulps < 0 ? edge - (-ulps) * std::ldexp(edge, -53) : edge + ulps * std::ldexp(edge, -52));
            System s{w.Axiom, w.Rules, w.Depth, heading, w.TurnAngle, w.StepScale, 0, 0, 7};
            s.Threads = 1;
            s.StartX = start;
            s.StartY = -start;
            // Drawing in order, and measuring as that leaves it: in order,
            // however small the figure; the plain walk with its sines; and
            // the plan's own choice, tapes replayed without whole expansions.
            for (const std::optional<engine::PassPath> path :
                 {std::optional(engine::PassPath::DrawTapes), std::optional(engine::PassPath::Walker),
                  std::optional<engine::PassPath>()})
              ExpectSame(s, [path](engine::Engine& e, engine::DrawTarget& target, std::int32_t depth,
                                   const std::string& text, bool measureOnly) {
                return engine::FastTurtle::Run(e, target, depth, text, measureOnly, path);
              });
            if (HasFailure()) return;
          }
}

// Every path of the pass plan, forced where it fits, against the reference,
// drawing on a byte or a bit a pixel, or on a canvas that cuts the figure off.
class ForcedPathTest : public testing::TestWithParam<std::tuple<engine::PassPath, Canvas>> {};

TEST_P(ForcedPathTest, MatchesTheReference) {
  const auto [wanted, canvas] = GetParam();
  const double pi = 3.14159265358979323846;
  const System systems[] = {
      {"[x]++[x]++[x]++[x]++[x]", defaults, 6, pi / 2, pi / 5, 1, 0, 0, 1},
      {"[x]++[x]++[x]++[x]++[x]", defaults, 6, pi / 2, pi / 5, 1, 0.1, 0, 2},
      {"[x]++[x]++[x]++[x]++[x]", defaults, 4, pi / 2, pi / 5, 1, 0, 1, 3},
      {"a", {"a=f[+a]-a[b]", "b=+b-b+"}, 9, 0, 0.5, 0.9, 0, 0, 4},
      {"a", {"a=f[+a]-a"}, 6, 0, 0.5, 1e80, 0, 0, 5},
      {"[f]+[f]+[f]+[f]", {"f=ffff"}, 8, 0, 0.5, 1e38, 0, 0, 6},
      // noise without brackets: long tapes take their sines from threads
      {"f", {"f=f+f--f+f"}, 6, 0, pi / 3, 1, 0.1, 0, 7},
      // headings that never repeat fill the heading table: the pass goes on
      // as a plain walk, from inside groups too, with and without noise
      {"f", {"f=f+f+f+f"}, 8, 0, pi / 5, 1, 0, 0, 8},
      {"f", {"f=f+f+f[-f]+f"}, 7, 0.3, 0.4, 0.97, 0, 0, 9},
      {"f", {"f=f+f+f[-f]+f"}, 7, 0.3, 0.4, 0.97, 0.1, 0, 10},
      // branches from a trunk on x = 0, crossing it and the binades near it
      {"f", {"f=ff+[+f-f-f]-[-f+f+f]"}, 5, 0, pi / 8, 1, 0, 0, 11},
      // a tree whose moves shrink level by level, down to lines of two
      // pixels, one or none, in every direction
      {"|a", {"a=|+[a]--[a]+|a"}, 8, 0.3, pi / 5, 0.6, 0, 0, 12},
  };
  for (const System& s : systems) {
    engine::PassPath measured = engine::PassPath::Walker, drawn = engine::PassPath::Walker;
    const auto forced = [&](engine::Engine& e, engine::DrawTarget& target, std::int32_t depth, const std::string& text,
                            bool measureOnly) {
      const engine::PassCounts counts = engine::FastTurtle::Run(e, target, depth, text, measureOnly, wanted);
      (measureOnly ? measured : drawn) = counts.Path;
      return counts;
    };
    ExpectSame(s, forced, canvas);
    // The first system fits every path without noise, the second every path with it.
    const bool noisyPath = wanted == engine::PassPath::NoisyThreads || wanted == engine::PassPath::NoisyTapes;
    if (&s == &systems[noisyPath ? 1 : 0]) {
      EXPECT_TRUE(measured == wanted || drawn == wanted) << engine::PathName(wanted) << " did not run";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryPath, ForcedPathTest,
    testing::Combine(testing::Values(engine::PassPath::Walker, engine::PassPath::NoisyThreads,
                                     engine::PassPath::NoisyTapes, engine::PassPath::ExpansionTasks,
                                     engine::PassPath::MeasureThreads, engine::PassPath::MeasureTapes,
                                     engine::PassPath::CallbackTapes, engine::PassPath::DrawThreads,
                                     engine::PassPath::DrawTapes),
                     testing::Values(Canvas::Bytes, Canvas::Bits, Canvas::Clipped)),
    [](const auto& info) {
      const Canvas canvas = std::get<1>(info.param);
      return std::string(engine::PathName(std::get<0>(info.param))) +
             (canvas == Canvas::Bits ? "OnBits" : canvas == Canvas::Clipped ? "Clipped" : "");
    });

TEST(DifferentialTest, HandsOverWhereTheFastWalkRunsOutOfRoom) {
  const double pi = 3.14159265358979323846;
  const System systems[] = {
      // twenty thousand distinct headings before the first move
      {std::string(20000, '+') + "[a]f", {"a=f+f-g[+f]"}, 4, 0, 1e-7, 0.9, 0, 0, 1},
      // the position overflows inside a recorded expansion
      {"[a]+a", {"a=b", "b=ff"}, 2, pi / 2, pi / 2, 1e154, 0, 0, 2},
      {"a", {"a=[gg]f"}, 1, pi / 2, 0.1, 1.5e308, 0, 1, 3},
      // a body nested too deeply to record
      {"aa", {"a=" + std::string(100, '[') + "f+f"}, 2, 0, 0.5, 0.5, 0, 0, 4},
      // the position overflows inside a group that another thread walks
      {"[f]+[f]+[f]+[f]", {"f=ffff"}, 8, 0, 0.5, 1e38, 0, 0, 5},
      {"[f]+[f]+[f]+[f]", {"f=ffff"}, 8, 0, 0.5, 1e38, 0.1, 0, 5},
  };
  for (const System& s : systems) ExpectSame(s);
}

// Headings that never repeat: past the heading table's room the pass walks
// with fresh sines, in order or from a pass on threads that gives up.
TEST(DifferentialTest, HeadingsThatNeverRepeatWalkWithFreshSines) {
  const double pi = 3.14159265358979323846;
  const System systems[] = {
      {"f", {"f=f+f+f+f"}, 8, 0, pi / 5, 1, 0, 0, 1},
      {"f", {"f=f+f+f+f"}, 8, 0, pi / 5, 1, 0, 1, 2},  // each segment through the target
      {"[f]+f", {"f=f+f+f[-f]+f"}, 7, 0.3, 0.4, 0.97, 0, 0, 3},
      {"[f]+f", {"f=f+f+f[-f]+f"}, 7, 0.3, 0.4, 0.97, 0.1, 0, 4},
      // an overflow after the hand-over
      {"f", {"f=f+f+f+f"}, 8, 0, pi / 5, 1e38, 0, 0, 5},
  };
  for (const System& s : systems)
    for (const unsigned threads : {0u, 1u}) {
      System run = s;
      run.Threads = threads;
      bool fresh = false;
      ExpectSame(run, [&](engine::Engine& e, engine::DrawTarget& target, std::int32_t depth, const std::string& text,
                          bool measureOnly) {
        const engine::PassCounts counts = engine::RunTurtleCounted(e, target, depth, text, measureOnly);
        fresh = fresh || counts.FreshSines;
        return counts;
      });
      EXPECT_TRUE(fresh) << Describe(run);
    }
}

// Headings that drift by rounding but come back often (the redundant turns
// of this Koch curve: 228,649 headings at depth 12, a new one about every 73
// moves): where the heading table fills, its tapes paid, and the walk starts
// the table anew from the headings it holds.
TEST(DifferentialTest, HeadingsThatDriftStartTheTableAnew) {
  const System s{"f", {"f=+-f2+-f3-+2-3+-f+-+-+f-+"}, 12, 0, 3.14159265358979323846 / 3, 1, 0, 0, 1, 1};
  ExpectSame(s);
}

TEST(DifferentialTest, TurnsThatLeadNowhereAreNotWalked) {
  // 500^14 turns for the reference; nothing for the engine, on every path.
  for (const double noise : {0.0, 0.1})
    for (const unsigned threads : {0u, 1u}) {
      const System s{"a", {"a=" + std::string(500, '+') + "a"}, 14, 0, 0.1, 1, noise, 0, 19, threads};
      engine::Engine e;
      e.Random.Seed(s.Seed);
      const std::uint32_t seeded = e.Random.State();
      const Outcome fast = RunSystem(s, enginetest::RunEngine);
      EXPECT_EQ(fast.Error, std::nullopt);
      EXPECT_EQ(fast.Measured.Moves, 0u);
      EXPECT_EQ(fast.Drawn.Segments, 0u);
      EXPECT_TRUE(fast.Measured.TurnsLeftOut);
      EXPECT_EQ(fast.RandomState, seeded);
    }
}

TEST(DifferentialTest, ASecondDrawReusesNothingStale) {
  // The same engine draws two systems that differ only in one rule.
  engine::Engine e;
  rtl::Bitmap8 first(400, 400), second(400, 400);
  engine::BitmapTarget one(first), two(second);
  auto pass = [&](engine::DrawTarget& target, const std::string& rule) {
    e.Rules.Reset();
    e.Rules.ApplyRuleLine(rule);
    e.Settings = {rtl::clBlue, 0, 0.5, 1, 0, 0};
    e.Box.Reset();
    e.Turtle = {0, 0, 0, 1.0};
    engine::RunTurtleCounted(e, target, 5, "a", true);
    e.Turtle = {0, 0, 0, 1.0};
    engine::RunTurtleCounted(e, target, 5, "a", false);
    return e.Box;
  };
  pass(one, "a=f[+a]-a");
  const engine::FitBox changed = pass(two, "a=f[-a]+a");
  const Outcome plain = RunSystem({"a", {"a=f[-a]+a"}, 5, 0, 0.5, 1, 0, 0, 0}, enginetest::RunReference);
  EXPECT_EQ(Bits(changed.MaxX), Bits(plain.Box.MaxX));
  EXPECT_EQ(Bits(changed.MinX), Bits(plain.Box.MinX));
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < 400; ++y) pixels.insert(pixels.end(), second.Row(y), second.Row(y) + 400);
  EXPECT_TRUE(pixels == plain.Pixels);
}

}  // namespace
