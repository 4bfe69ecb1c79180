// Fuzz target: the Draw command on any fields, rules and depth, with the work
// bounded before it starts. Drawn all at once on the bitmap and one after
// another through Polyline, from the same seed, both must end alike: the same
// picture, counts, box, turtle, generator state and message.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DrawCommand.h"
#include "engine/DrawTarget.h"
#include "engine/Defaults.h"
#include "engine/Engine.h"
#include "engine/RuleTable.h"
#include "runtime/Bitmap8.h"
#include "runtime/Errors.h"
#include "runtime/TextEncoding.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzInput.h"
#include "tests/fuzz/NumberGrammar.h"
#include "tests/fuzz/WorkBound.h"

namespace {

constexpr std::uint64_t VisitLimit = 200000;  // keeps one input well under a second

// Counts the repaints; without direct access to its bitmap it receives every
// segment through Polyline, the path the window's canvas takes.
class CountingTarget : public engine::BitmapTarget {
 public:
  CountingTarget(rtl::Bitmap8& bitmap, bool direct) : engine::BitmapTarget(bitmap), direct_(direct) {}
  void RepaintNow() override { ++repaints; }
  rtl::Bitmap8* DirectBitmap() override { return direct_ ? engine::BitmapTarget::DirectBitmap() : nullptr; }
  std::uint64_t repaints = 0;

 private:
  bool direct_;
};

struct Outcome {
  std::optional<std::string> message;
  engine::DrawStats stats;
  engine::FitBox box;
  engine::TurtleState turtle;
  std::uint32_t randomState = 0;
  std::vector<std::uint8_t> pixels;
  std::uint64_t repaints = 0;
};

Outcome Draw(const engine::DrawFields& fields, std::uint32_t seed, bool direct) {
  engine::Engine engine;
  engine.Settings.LineColor = engine::DefaultLineColor;
  engine.Random.Seed(seed);
  engine.Threads = 1 + (seed >> 30);  // one to four: alone and split, and cheap
  rtl::Bitmap8 canvas(400, 400);
  CountingTarget target(canvas, direct);
  Outcome outcome;
  try {
    outcome.stats = engine::RunDrawCommand(engine, target, fields);
  } catch (const rtl::Exception& error) {
    outcome.message = error.Message();
  }
  outcome.box = engine.Box;
  outcome.turtle = engine.Turtle;
  outcome.randomState = engine.Random.State();
  for (int y = 0; y < canvas.Height(); ++y) {
    outcome.pixels.insert(outcome.pixels.end(), canvas.Row(y), canvas.Row(y) + canvas.Width());
  }
  outcome.repaints = target.repaints;
  return outcome;
}

template <typename T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The messages a Draw may end with, given its fields.
bool ExpectedMessage(const std::string& message, const engine::DrawFields& fields) {
  // The fields convert in order; the first that fails ends the command.
  for (int i = 0; i < 4; ++i) {
    if (!grammar::ConvertsInExtended(fields.Edit[i], '.')) {
      std::string expected = "'";
      expected += rtl::TextForMessage(fields.Edit[i]);
      expected += "' は浮動小数点数ではありません";
      return message == expected;
    }
    if (std::isinf(static_cast<double>(grammar::ExtendedValue(fields.Edit[i], '.')))) {
      return message == "浮動小数点数のオーバーフロー";
    }
  }
  return message == "浮動小数点数のオーバーフロー" || message == "0 による浮動小数点数除算" ||
         message == "不正な浮動小数点数演算命令";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  engine::DrawFields fields = engine::DefaultFields();
  fields.Depth = static_cast<std::int32_t>(input.InRange(-2, engine::MaxDepth));
  fields.DrawMode = static_cast<std::int32_t>(input.InRange(0, 2));
  const auto seed = input.Raw<std::uint32_t>();
  for (std::size_t i = 0; i < fields.Edit.size() && !input.Empty(); ++i) {
    fields.Edit[i] = std::string(input.Until('\n'));
  }

  engine::RuleTable rules;
  rules.Reset();
  for (int i = 5; i < 10; ++i) rules.ApplyRuleLine(fields.Edit[i]);
  if (VisitBound(rules, engine::LowerCaseAscii(fields.Edit[4]), fields.Depth, VisitLimit) > VisitLimit) return -1;

  const Outcome first = Draw(fields, seed, true);
  engine::DrawFields oneByOne = fields;
  oneByOne.DrawMode = 1;
  const Outcome second = Draw(oneByOne, seed, false);

  if (first.message) {
    FUZZ_CHECK(ExpectedMessage(*first.message, fields), first.message->c_str());
  } else {
    for (int i = 0; i < 4; ++i) {
      FUZZ_CHECK(grammar::ConvertsInExtended(fields.Edit[i], '.'), "a field that is no number drew");
    }
    FUZZ_CHECK(first.stats.Segments <= first.stats.Moves, "more segments than moves");
  }
  FUZZ_CHECK(first.message == second.message, "the drawing modes end with different messages");
  FUZZ_CHECK(first.stats.Moves == second.stats.Moves && first.stats.Segments == second.stats.Segments,
             "the drawing modes count differently");
  FUZZ_CHECK(SameBits(first.box, second.box), "the drawing modes measure different boxes");
  FUZZ_CHECK(SameBits(first.turtle, second.turtle), "the drawing modes leave the turtle apart");
  FUZZ_CHECK(first.randomState == second.randomState, "the drawing modes use the generator differently");
  FUZZ_CHECK(first.pixels == second.pixels, "the drawing modes draw different pictures");
  if (!second.message) FUZZ_CHECK(second.repaints == second.stats.Segments, "one repaint per segment");
  if (fields.DrawMode != 1) FUZZ_CHECK(first.repaints == 0, "a repaint outside drawing mode 1");
  return 0;
}
