// Fuzz target: the segment output on any box and any finite end points. Each
// segment lands on the pixels the fit gives, or raises a floating-point error
// where the fit leaves the integers; a far end costs no more than a near one.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/DrawTarget.h"
#include "engine/Engine.h"
#include "engine/Plot.h"
#include "runtime/Bitmap8.h"
#include "runtime/Errors.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

// Draws on the canvas and keeps the last polyline's ends.
class RecordingTarget : public engine::BitmapTarget {
 public:
  using engine::BitmapTarget::BitmapTarget;
  void SetPenColor(rtl::TColor color) override {
    pen = color;
    engine::BitmapTarget::SetPenColor(color);
  }
  void Polyline(int x1, int y1, int x2, int y2) override {
    ends = {x1, y1, x2, y2};
    ++lines;
    engine::BitmapTarget::Polyline(x1, y1, x2, y2);
  }
  void RepaintNow() override { ++repaints; }
  rtl::Bitmap8* DirectBitmap() override { return nullptr; }  // every line through Polyline
  engine::FitFrame Fit() const override { return frame; }
  engine::FitFrame frame;
  std::optional<rtl::TColor> pen;
  std::array<int, 4> ends{};
  int lines = 0;
  int repaints = 0;
};

double FiniteDouble(FuzzInput& input) {
  const double value = input.Raw<double>();
  return std::isfinite(value) ? value : 0.0;
}

// The pixel of one coordinate: the nearest integer, halves to even, as a
// 64-bit value taken modulo 2^32; nothing when it leaves the 64-bit range.
std::optional<std::int32_t> Pixel(long double value) {
  if (std::isnan(value) || !(std::fabs(value) < 0x1p62L)) return std::nullopt;
  const auto wide = static_cast<std::int64_t>(std::nearbyintl(value));
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(wide));
}

bool NearRangeEdge(long double value) {
  return std::isfinite(value) && std::fabs(value) >= 0x1p62L && std::fabs(value) <= 0x1p64L;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  engine::Engine engine;
  double x[2] = {FiniteDouble(input), FiniteDouble(input)};
  double y[2] = {FiniteDouble(input), FiniteDouble(input)};
  std::sort(x, x + 2);
  std::sort(y, y + 2);
  engine.Box.MinX = x[0];
  engine.Box.MaxX = x[1];
  engine.Box.MinY = y[0];
  engine.Box.MaxY = y[1];
  engine.Settings.DrawMode = static_cast<std::int32_t>(input.InRange(0, 2));
  engine.Settings.LineColor = static_cast<rtl::TColor>(input.Raw<std::uint32_t>() & 0xFFFFFF);

  rtl::Bitmap8 canvas(static_cast<int>(input.InRange(1, 64)), static_cast<int>(input.InRange(1, 64)));
  RecordingTarget target(canvas);
  // The window's frame, or the renderer's for a canvas of another size.
  if (input.Byte() >= 192) {
    const auto size = static_cast<long double>(input.InRange(1, 8192));
    target.frame = {size * 380 / 400, size * 10 / 400};
  }
  const long double square = target.frame.Square, margin = target.frame.Margin;
  while (!input.Empty()) {
    const double x1 = FiniteDouble(input), y1 = FiniteDouble(input);
    const double x2 = FiniteDouble(input), y2 = FiniteDouble(input);

    // The extents are differences in extended precision, stored as doubles.
    const double width = static_cast<double>(static_cast<long double>(engine.Box.MaxX) - engine.Box.MinX);
    const double height = static_cast<double>(static_cast<long double>(engine.Box.MaxY) - engine.Box.MinY);
    const double extent = width > height ? width : height;
    const long double scale = square / extent;
    const long double values[4] = {
        scale * (static_cast<long double>(x1) - engine.Box.MinX) + margin,
        scale * (engine.Box.MinY - static_cast<long double>(y1)) + (margin + square),
        scale * (static_cast<long double>(x2) - engine.Box.MinX) + margin,
        scale * (engine.Box.MinY - static_cast<long double>(y2)) + (margin + square),
    };

    const int linesBefore = target.lines;
    std::optional<std::string> message;
    try {
      engine::PlotSegment(engine, target, x1, y1, x2, y2);
    } catch (const rtl::Exception& error) {
      message = error.Message();
    }
    if (std::isinf(width) || std::isinf(height)) {
      FUZZ_CHECK(message == "浮動小数点数のオーバーフロー", "an extent beyond the doubles must overflow");
      FUZZ_CHECK(target.lines == linesBefore, "a segment was drawn from an overflowing box");
      continue;
    }
    if (extent == 0) {
      FUZZ_CHECK(message == "0 による浮動小数点数除算", "a box of no extent must divide by zero");
      FUZZ_CHECK(target.lines == linesBefore, "a segment was drawn from a box of no extent");
      continue;
    }
    if (std::any_of(values, values + 4, NearRangeEdge)) continue;
    std::optional<std::int32_t> pixels[4];
    bool representable = true;
    for (int i = 0; i < 4; ++i) {
      pixels[i] = Pixel(values[i]);
      representable = representable && pixels[i].has_value();
    }
    if (!representable) {
      FUZZ_CHECK(message == "不正な浮動小数点数演算命令" || message == "浮動小数点数のオーバーフロー",
                 "a pixel beyond the integers must raise a floating-point error");
      continue;
    }
    FUZZ_CHECK(!message, message->c_str());
    FUZZ_CHECK(target.lines == linesBefore + 1, "one polyline per segment");
    FUZZ_CHECK(target.pen == engine.Settings.LineColor, "the pen is the line colour");
    for (int i = 0; i < 4; ++i) FUZZ_CHECK(target.ends[i] == *pixels[i], "the fit puts an end elsewhere");
  }
  FUZZ_CHECK(target.repaints == (engine.Settings.DrawMode == 1 ? target.lines : 0), "repaints follow the mode");
  return 0;
}
