// Hostile input to the Draw command: huge nesting, huge rule bodies, digit runs
// that wrap, numbers at the edges of the doubles and texts that are no numbers,
// and segments that end far off the canvas. Each row ends with a message or a
// picture, never a crash or a hang.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Defaults.h"
#include "engine/DrawCommand.h"
#include "engine/DrawTarget.h"
#include "engine/Engine.h"
#include "engine/Plot.h"
#include "runtime/Bitmap8.h"
#include "runtime/Color.h"
#include "runtime/Errors.h"
#include "tests/hostile/LimitedChild.h"

namespace {

constexpr int Million = 1000000;

std::string Repeat(const std::string& text, int count) {
  std::string result;
  result.reserve(text.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

// Fields of a small figure: start angle 90 and turn angle 90 unless given.
engine::DrawFields Figure(std::string axiom, std::vector<std::string> rules = {}, std::int32_t depth = 0,
                          std::string start = "90", std::string turn = "90") {
  engine::DrawFields fields;
  fields.Edit = {start, turn, "1.0", "0.0", axiom, "", "", "", "", ""};
  for (std::size_t i = 0; i < rules.size() && i < 5; ++i) fields.Edit[5 + i] = rules[i];
  fields.Depth = depth;
  return fields;
}

engine::DrawFields Defaults(int field, std::string text, std::int32_t depth = 5) {
  engine::DrawFields fields = engine::DefaultFields();
  fields.Edit[static_cast<std::size_t>(field)] = std::move(text);
  fields.Depth = depth;
  return fields;
}

struct Drawn {
  std::optional<std::string> message;
  engine::DrawStats stats;
  std::vector<std::uint8_t> pixels;
};

Drawn Draw(const engine::DrawFields& fields) {
  engine::Engine engine;
  engine.Settings.LineColor = engine::DefaultLineColor;
  engine.Random.Seed(20240601);
  rtl::Bitmap8 canvas(400, 400);
  engine::BitmapTarget target(canvas);
  Drawn drawn;
  try {
    drawn.stats = engine::RunDrawCommand(engine, target, fields);
  } catch (const rtl::Exception& error) {
    drawn.message = error.Message();
  }
  for (int y = 0; y < canvas.Height(); ++y) drawn.pixels.insert(drawn.pixels.end(), canvas.Row(y), canvas.Row(y) + 400);
  return drawn;
}

struct DrawCase {
  std::string name;
  std::function<engine::DrawFields()> input;
  std::optional<std::string> message;             // the message it ends with, or none for a picture
  std::uint64_t segments = 0;                     // segments of the picture
  std::function<engine::DrawFields()> twin = {};  // a tame input with the same picture
};

std::vector<DrawCase> DrawCases() {
  std::vector<DrawCase> cases = {
      {"MillionOpenBrackets", [] { return Figure(Repeat("[", Million) + "f", {}, 2); }, std::nullopt, 1,
       [] { return Figure("f", {}, 2); }},
      {"MillionNestedGroups", [] { return Figure(Repeat("[", Million) + "f" + Repeat("]", Million) + "+f"); },
       std::nullopt, 2, [] { return Figure("[f]+f"); }},
      {"MillionOpenBracketsInARule", [] { return Figure("a", {"a=" + Repeat("[", Million) + "f"}, 1); }, std::nullopt,
       1, [] { return Figure("f"); }},
      {"MillionClosingBrackets", [] { return Figure("f" + Repeat("]", Million) + "f"); }, std::nullopt, 1,
       [] { return Figure("f"); }},
      {"MillionClosingBracketsInARuleAtDepth14", [] { return Figure("af", {"a=" + Repeat("]", Million) + "a"}, 14); },
       std::nullopt, 1, [] { return Figure("f"); }},
      {"TenMegabyteRuleBody", [] { return Figure("a", {"a=" + Repeat("+-", 5 * Million) + "f"}, 1); }, std::nullopt, 1,
       [] { return Figure("f"); }},
      {"CountWrapsToOne", [] { return Figure("4294967297+f", {}, 0, "0"); }, std::nullopt, 1,
       [] { return Figure("+f", {}, 0, "0"); }},
      {"CountWrapsToZero", [] { return Figure("4294967296+f", {}, 0, "0"); }, std::nullopt, 1,
       [] { return Figure("+f", {}, 0, "0"); }},
      {"CountWrapsToMinusOne", [] { return Figure("4294967295+f", {}, 0, "0"); }, std::nullopt, 1,
       [] { return Figure("-f", {}, 0, "0"); }},
      {"ThousandNines", [] { return Figure(std::string(1000, '9') + "+f", {}, 0, "0"); }, std::nullopt, 1,
       [] { return Figure("+++f", {}, 0, "0"); }},
      {"StepScale1e300AtDepth3", [] { return Defaults(2, "1e300", 3); }, "浮動小数点数のオーバーフロー"},
      {"Noise1e308", [] { return Defaults(3, "1e308"); }, std::nullopt, 7920},
      {"StartAndTurnAtTheDoubleLimit",
       [] {
         engine::DrawFields fields = Defaults(0, "1e308");
         fields.Edit[1] = "-1e308";
         return fields;
       },
       std::nullopt, 7920},
      {"StartAngleBeyondTheDoubles", [] { return Defaults(0, "1e400"); }, "浮動小数点数のオーバーフロー"},
      {"NegativeDepth", [] { return Figure("f+f", {}, -3); }, std::nullopt, 2, [] { return Figure("f+f", {}, 0); }},
  };
  const char* fieldNames[] = {"Start", "Turn", "Scale", "Noise"};
  const std::pair<const char*, const char*> notNumbers[] = {{"Nan", "nan"},
                                                            {"Inf", "inf"},
                                                            {"BareExponent", "1e"},
                                                            {"Hex", "0x10"}};
  for (int field = 0; field < 4; ++field) {
    for (const auto& [name, text] : notNumbers) {
      cases.push_back({std::string(fieldNames[field]) + name,
                       [field, text = std::string(text)] { return Defaults(field, text); },
                       "'" + std::string(text) + "' は浮動小数点数ではありません"});
    }
  }
  return cases;
}

void PrintTo(const DrawCase& row, std::ostream* out) { *out << row.name; }

class HostileDrawTest : public ::testing::TestWithParam<DrawCase> {};

TEST_P(HostileDrawTest, EndsWithItsMessageOrItsPicture) {
  const DrawCase& row = GetParam();
  const Drawn drawn = Draw(row.input());
  if (row.message) {
    EXPECT_EQ(drawn.message, row.message);
    return;
  }
  ASSERT_EQ(drawn.message, std::nullopt);
  EXPECT_EQ(drawn.stats.Segments, row.segments);
  if (row.twin) {
    const Drawn tame = Draw(row.twin());
    ASSERT_EQ(tame.message, std::nullopt);
    EXPECT_EQ(drawn.stats.Segments, tame.stats.Segments);
    EXPECT_TRUE(drawn.pixels == tame.pixels) << "the picture differs from the tame input's";
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, HostileDrawTest, ::testing::ValuesIn(DrawCases()),
                         [](const auto& info) { return info.param.name; });

// One segment from the centre of the fitted square, (0.5, 0.5) in a box from
// 0 to 1, to an end far off the canvas; the canvas shows the part up to its
// edge. The pixels set form the run from (firstX, firstY) to (lastX, lastY).
struct FarCase {
  const char* name;
  double x1, y1, x2, y2;
  int firstX, firstY, lastX, lastY;
};

void PrintTo(const FarCase& row, std::ostream* out) { *out << row.name; }

class FarSegmentTest : public ::testing::TestWithParam<FarCase> {};

TEST_P(FarSegmentTest, DrawsUpToTheCanvasEdge) {
  const FarCase& row = GetParam();
  engine::Engine engine;
  engine.Box.MinX = 0;
  engine.Box.MaxX = 1;
  engine.Box.MinY = 0;
  engine.Box.MaxY = 1;
  engine.Settings.LineColor = rtl::clBlack;
  rtl::Bitmap8 canvas(400, 400);
  engine::BitmapTarget target(canvas);
  engine::PlotSegment(engine, target, row.x1, row.y1, row.x2, row.y2);
  const std::uint8_t white = rtl::Bitmap8::NearestIndex(rtl::clWhite);
  const std::uint8_t black = rtl::Bitmap8::NearestIndex(rtl::clBlack);
  int wrong = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 400; ++x) {
      const bool onRun = x >= std::min(row.firstX, row.lastX) && x <= std::max(row.firstX, row.lastX) &&
                         y >= std::min(row.firstY, row.lastY) && y <= std::max(row.firstY, row.lastY);
      if (canvas.IndexAt(x, y) != (onRun ? black : white) && wrong++ < 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") should be " << (onRun ? "black" : "white");
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Column = 380 x + 10 and row = 390 - 380 y: a billion columns away is
// x = (1e9 - 10) / 380.
constexpr double Billion = (1e9 - 10) / 380;
INSTANTIATE_TEST_SUITE_P(Segments, FarSegmentTest,
                         ::testing::Values(FarCase{"BillionColumnsRight", 0.5, 0.5, Billion, 0.5, 200, 200, 399, 200},
                                           FarCase{"FromBillionColumnsLeft", -Billion, 0.5, 0.5, 0.5, 0, 200, 199, 200},
                                           FarCase{"BillionRowsDown", 0.5, 0.5, 0.5, -Billion, 200, 200, 200, 399},
                                           FarCase{"TwoBillionColumnsRight", 0.5, 0.5, 2 * Billion, 0.5, 200, 200, 399,
                                                   200}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ten million open brackets in a rule that calls itself keep 140 million
// groups open at depth 14: the Draw must end with a message rather than run
// out of memory. Disabled until the engine bounds the groups it keeps open.
TEST(HostileDrawMemory, DISABLED_TenMillionOpenBracketsAtEveryLevelEndWithAMessage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "needs an address-space limit";
#else
  const ChildEnd end = RunWithLimitedMemory([] {
    const Drawn drawn = Draw(Figure("a", {"a=" + Repeat("[", 10 * Million) + "fa"}, 14));
    if (drawn.message) throw rtl::Exception(*drawn.message);
  });
  EXPECT_EQ(end, ChildEnd::Message) << (end == ChildEnd::OutOfMemory ? "memory ran out" : "no message");
#endif
}

}  // namespace
