/*
 * Scales a segment's end points by the larger side of the measured box, rounds them to pixels and
 * hands the line to the target, so the box must be complete before the first call.
 */
#include "engine/Plot.h"

#include <cmath>

#include "engine/StopCheck.h"
#include "engine/TurtleMath.h"
#include "runtime/Errors.h"

namespace engine {

std::int32_t PixelOf(long double value) {
  // The current rounding mode is round half to even.
#if defined(__x86_64__) || defined(__i386__)
  long double rounded;
  __asm__("frndint" : "=t"(rounded) : "0"(value));  // nearbyintl saves and restores the whole FPU state
#else
  const long double rounded = nearbyintl(value);
#endif
  // The negated test also catches NaN, which fails both comparisons, so the cast to 64 bits below
  // is defined.
  if (!(rounded >= -0x1p63L && rounded < 0x1p63L)) throw rtl::EInvalidOp();
  // Wraps instead of clamping: 4294967301 (2^32 + 5) becomes pixel 5.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(rounded)));
}

void PlotSegment(Engine& engine, DrawTarget& target, double x1, double y1, double x2, double y2) {
  // Each segment may repaint (mode 1) or cost the target more than the walk.
  ThrowIfStopped(engine.Stop);
  const FitBox& box = engine.Box;
  const double width = StoreDouble(static_cast<long double>(box.MaxX) - box.MinX);
  const double height = StoreDouble(static_cast<long double>(box.MaxY) - box.MinY);
  const double size = width > height ? width : height;
  if (size == 0) throw rtl::EZeroDivide();
  const FitFrame fit = target.Fit();
  const long double scale = fit.Square / size;
  const long double bottom = fit.Margin + fit.Square;
  const long double c1 = scale * (static_cast<long double>(x1) - box.MinX) + fit.Margin;
  // Rows grow downwards, so y is subtracted: in a box 10 wide and 5 high with Square 380, scale is
  // 38 and the top edge lies 190 above bottom.
  const long double r1 = scale * (box.MinY - static_cast<long double>(y1)) + bottom;
  const long double c2 = scale * (static_cast<long double>(x2) - box.MinX) + fit.Margin;
  const long double r2 = scale * (box.MinY - static_cast<long double>(y2)) + bottom;
  // All four roundings precede the drawing calls, so one that throws leaves nothing of this
  // segment drawn.
  const std::int32_t column1 = PixelOf(c1), row1 = PixelOf(r1);
  const std::int32_t column2 = PixelOf(c2), row2 = PixelOf(r2);
  if (target.WantsFittedPoints()) target.FittedSegment(c1, r1, c2, r2);
  target.SetPenColor(engine.Settings.LineColor);
  target.Polyline(column1, row1, column2, row2);
  if (engine.Settings.DrawMode == 1) target.RepaintNow();
}

}  // namespace engine
