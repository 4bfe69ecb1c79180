// Fuzz target: the rule lines and the interpreter against the plain recursive
// reference, on any axiom, rules, angles, step factor, noise and seed, with the
// depth and the work bounded. Both passes must agree bit for bit: counts, box,
// turtle, generator state, picture and message.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "engine/DrawTarget.h"
#include "engine/Engine.h"
#include "engine/FastTurtle.h"
#include "engine/PassPlan.h"
#include "engine/RuleTable.h"
#include "runtime/Bitmap8.h"
#include "runtime/Errors.h"
#include "tests/engine/ReferenceTurtle.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/WorkBound.h"

namespace {

constexpr std::uint64_t VisitLimit = 20000;  // the reference is slow on purpose
constexpr std::int32_t MaxFuzzDepth = 8;

// A canvas of any size, fitted as the renderer fits one: the square and the
// margin scaled from 380 and 10 of the 400-pixel canvas.
class FramedTarget : public engine::BitmapTarget {
 public:
  FramedTarget(rtl::Bitmap8& bitmap, engine::FitFrame frame) : engine::BitmapTarget(bitmap), frame_(frame) {}
  engine::FitFrame Fit() const override { return frame_; }

 private:
  engine::FitFrame frame_;
};

struct Setup {
  int canvasSize = 400;
  engine::FitFrame frame;
  std::string axiom;
  std::vector<std::string> rules;
  std::int32_t depth = 0;
  engine::DrawSettings settings;
  double heading = 0;
  std::uint32_t seed = 0;
};

struct Outcome {
  engine::PassCounts measured, drawn;
  engine::FitBox box;
  engine::TurtleState turtle;
  std::uint32_t randomState = 0;
  std::vector<std::uint8_t> pixels;
  std::optional<std::string> message;
};

// An angle or factor: mostly the values figures use, sometimes any finite double.
double Number(FuzzInput& input, std::initializer_list<double> usual) {
  const std::uint8_t choice = input.Byte();
  if (choice < 224) return usual.begin()[choice % usual.size()];
  const double raw = input.Raw<double>();
  return std::isfinite(raw) ? raw : 0.0;
}

template <typename Pass>
Outcome Run(const Setup& setup, Pass pass) {
  engine::Engine engine;
  engine.Rules.Reset();
  for (const auto& line : setup.rules) engine.Rules.ApplyRuleLine(line);
  engine.Settings = setup.settings;
  engine.Random.Seed(setup.seed);
  // One to four threads: the walk alone and the passes split over threads,
  // few enough that an input stays cheap.
  engine.Threads = 1 + (setup.seed >> 30);
  engine.Box.Reset();
  rtl::Bitmap8 canvas(setup.canvasSize, setup.canvasSize);
  FramedTarget target(canvas, setup.frame);
  Outcome outcome;
  try {
    engine.Turtle = {0, 0, setup.heading, 1.0};
    outcome.measured = pass(engine, target, true);
    engine.Turtle = {0, 0, setup.heading, 1.0};
    outcome.drawn = pass(engine, target, false);
  } catch (const rtl::Exception& error) {
    outcome.message = error.Message();
  }
  outcome.box = engine.Box;
  outcome.turtle = engine.Turtle;
  outcome.randomState = engine.Random.State();
  for (int y = 0; y < canvas.Height(); ++y) {
    outcome.pixels.insert(outcome.pixels.end(), canvas.Row(y), canvas.Row(y) + canvas.Width());
  }
  return outcome;
}

template <typename T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  Setup setup;
  setup.depth = static_cast<std::int32_t>(input.InRange(0, MaxFuzzDepth));
  setup.settings.LineColor = static_cast<rtl::TColor>(input.Raw<std::uint32_t>() & 0xFFFFFF);
  setup.settings.DrawMode = static_cast<std::int32_t>(input.InRange(0, 1));
  setup.seed = input.Raw<std::uint32_t>();
  setup.heading = Number(input, {0, std::numbers::pi / 2, 1.0, -std::numbers::pi, 1e6, 3e300});
  setup.settings.TurnAngle = Number(input, {std::numbers::pi / 5, std::numbers::pi / 2, 0.4485496, 1e-3, 2.0, -7.5});
  setup.settings.StepScale = Number(input, {1.0, 0.5, 0.7, 2.0, 0.0, 1e150, 1e-200});
  setup.settings.Noise = Number(input, {0.0, 0.0, 0.1, 1.0, 1e308});
  if (input.Byte() >= 192) {
    setup.canvasSize = static_cast<int>(input.InRange(1, 700));
    setup.frame = {setup.canvasSize * 380.0L / 400, setup.canvasSize * 10.0L / 400};
  }
  setup.axiom = engine::LowerCaseAscii(input.Until('\n'));
  for (int i = 0; i < 5 && !input.Empty(); ++i) setup.rules.emplace_back(input.Until('\n'));

  engine::RuleTable rules;
  rules.Reset();
  for (const auto& line : setup.rules) rules.ApplyRuleLine(line);
  if (VisitBound(rules, setup.axiom, setup.depth, VisitLimit) > VisitLimit) return -1;

  // Some inputs ask for one way of running the passes (where it fits): every
  // way then meets small figures too, whole expansions passed over included.
  const unsigned way = (setup.seed >> 26) & 15;
  const std::optional<engine::PassPath> path =
      way <= unsigned(engine::PassPath::DrawTapes) ? std::optional(engine::PassPath(way)) : std::nullopt;
  const Outcome fast = Run(setup, [&](engine::Engine& e, engine::DrawTarget& t, bool measureOnly) {
    return engine::FastTurtle::Run(e, t, setup.depth, setup.axiom, measureOnly, path);
  });
  const Outcome plain = Run(setup, [&](engine::Engine& e, engine::DrawTarget& t, bool measureOnly) {
    reference::ReferenceTurtle turtle(e, t);
    turtle.RunTurtle(setup.depth, setup.axiom, measureOnly);
    return engine::PassCounts{turtle.Moves(), turtle.Segments()};
  });

  FUZZ_CHECK(fast.message == plain.message, fast.message.value_or(plain.message.value_or("")).c_str());
  FUZZ_CHECK(fast.measured.Moves == plain.measured.Moves && fast.measured.Segments == plain.measured.Segments,
             "measuring pass counts");
  FUZZ_CHECK(fast.drawn.Moves == plain.drawn.Moves && fast.drawn.Segments == plain.drawn.Segments,
             "drawing pass counts");
  FUZZ_CHECK(SameBits(fast.box, plain.box), "box");
  // Turns that lead to no move may be passed over: the one thing they change
  // is the final heading.
  const bool turnsLeftOut = fast.measured.TurnsLeftOut || fast.drawn.TurnsLeftOut;
  FUZZ_CHECK(SameBits(fast.turtle.X, plain.turtle.X) && SameBits(fast.turtle.Y, plain.turtle.Y) &&
                 SameBits(fast.turtle.StepLength, plain.turtle.StepLength) &&
                 (turnsLeftOut || SameBits(fast.turtle.Heading, plain.turtle.Heading)),
             "turtle");
  FUZZ_CHECK(fast.randomState == plain.randomState, "generator state");
  FUZZ_CHECK(fast.pixels == plain.pixels, "picture");
  return 0;
}
