/*
 * Interprets a turtle text by plain recursion: a letter expands into its rule body one level down,
 * and a bracket group runs as a call on the rest of the text. The calls share the engine's own
 * turtle, so a change stays unless the caller puts the old value back. A measuring pass grows the
 * engine's box and a drawing pass maps segments through it, so measuring comes first unless the
 * box is set by hand.
 */
#include "ReferenceTurtle.h"

#include <cmath>

#include "engine/TurtleMath.h"
#include "runtime/Errors.h"

namespace reference {

namespace {

// Storing an extended value into a double field.
double Stored(long double value) {
  const double d = static_cast<double>(value);
  if (std::isinf(d)) throw rtl::EOverflow();
  if (std::isnan(d)) throw rtl::EInvalidOp();
  return d;
}

std::int32_t NearestInteger(long double value) {
  const long double r = rintl(value);  // round half to even
  // The limits are checked before the cast, which is undefined out of range. 2^63 itself is
  // excluded because a 64-bit integer ends one below it.
  if (std::isnan(r) || r < -9223372036854775808.0L || r >= 9223372036854775808.0L) throw rtl::EInvalidOp();
  const auto wide = static_cast<std::int64_t>(r);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide) & 0xFFFFFFFFu));
}

}  // namespace

void ReferenceTurtle::RunTurtle(std::int32_t depth, std::string text, bool measureOnly) {
  engine::TurtleState& t = engine_.Turtle;
  const engine::DrawSettings& s = engine_.Settings;
  const std::size_t length = text.size();
  std::int32_t count = 0;
  std::size_t i = 0;
  while (i < length) {
    const char c = text[i];
    if (c >= 'a' && c <= 'z' && depth > 0) {
      // Saving the step brings it back bit for bit, which dividing by the scale would not. If the
      // expansion throws, the deeper step stays in the turtle.
      const double remembered = t.StepLength;
      t.StepLength = Stored(static_cast<long double>(t.StepLength) * s.StepScale);
      RunTurtle(depth - 1, std::string(engine_.Rules.Lookup(c)), measureOnly);
      t.StepLength = remembered;
    } else if (((c == 'f' || c == 'g') && depth <= 0) || c == '|') {
      // Each move draws two numbers, X before Y, even for g or without noise, so the random
      // sequence depends on the moves alone. With Noise 0.1, r1 = 0.75 adds 0.25 * 0.2 = 0.05 to
      // the heading.
      const double r1 = engine_.Random.Next();
      const double newX = Stored(t.X + t.StepLength * engine::TurtleSin(t.Heading + (r1 - 0.5L) * (2.0L * s.Noise)));
      const double r2 = engine_.Random.Next();
      const double newY = Stored(t.Y + t.StepLength * engine::TurtleCos(t.Heading + (r2 - 0.5L) * (2.0L * s.Noise)));
      ++moves_;
      if (c != 'g') {
        ++segments_;
        if (measureOnly) {
          engine::FitBox& b = engine_.Box;
          b.MaxX = std::max(b.MaxX, std::max(t.X, newX));
          b.MaxY = std::max(b.MaxY, std::max(t.Y, newY));
          b.MinX = std::min(b.MinX, std::min(t.X, newX));
          b.MinY = std::min(b.MinY, std::min(t.Y, newY));
        } else {
          PlotSegment(t.X, t.Y, newX, newY);
        }
      }
      t.X = newX;
      t.Y = newY;
    } else if (c >= '0' && c <= '9') {
      // Unsigned arithmetic lets a long number wrap: 4294967298 ends as 2.
      count = static_cast<std::int32_t>(static_cast<std::uint32_t>(count) * 10u + std::uint32_t(c - '0'));
    } else if (c == '+' || c == '-') {
      const std::int32_t k = count == 0 ? 1 : count;
      if (c == '+') t.Heading = Stored(t.Heading + static_cast<long double>(k) * s.TurnAngle);
      else t.Heading = Stored(t.Heading - static_cast<long double>(k) * s.TurnAngle);
      count = 0;
    } else if (c == '[') {
      const engine::TurtleState remembered = t;
      // The call ends at the matching bracket or at the end of the text. It has a count of its
      // own, so digits before the group do not enter it.
      RunTurtle(depth, text.substr(i + 1), measureOnly);
      t = remembered;
      count = 1;  // the skip counts its nesting level in the repeat count
      while (count > 0 && i + 1 < length) {
        ++i;
        if (text[i] == '[') ++count;
        if (text[i] == ']') --count;
      }
      count = 0;
    } else if (c == ']') {
      // Ends the current call, be it a group, an expansion or the whole pass.
      return;
    }
    ++i;
  }
}

void ReferenceTurtle::PlotSegment(double x1, double y1, double x2, double y2) {
  const engine::FitBox& b = engine_.Box;
  const double width = Stored(static_cast<long double>(b.MaxX) - b.MinX);
  const double height = Stored(static_cast<long double>(b.MaxY) - b.MinY);
  const double size = width > height ? width : height;
  if (size == 0) throw rtl::EZeroDivide();
  const engine::FitFrame fit = target_.Fit();
  const long double c1 = fit.Square / size * (x1 - static_cast<long double>(b.MinX)) + fit.Margin;
  const long double r1 = fit.Square / size * (b.MinY - static_cast<long double>(y1)) + (fit.Square + fit.Margin);
  const long double c2 = fit.Square / size * (x2 - static_cast<long double>(b.MinX)) + fit.Margin;
  const long double r2 = fit.Square / size * (b.MinY - static_cast<long double>(y2)) + (fit.Square + fit.Margin);
  // All four values are rounded before the target is touched, so one out of range leaves nothing
  // drawn.
  const std::int32_t column1 = NearestInteger(c1), row1 = NearestInteger(r1);
  const std::int32_t column2 = NearestInteger(c2), row2 = NearestInteger(r2);
  if (target_.WantsFittedPoints()) target_.FittedSegment(c1, r1, c2, r2);
  target_.SetPenColor(engine_.Settings.LineColor);
  target_.Polyline(column1, row1, column2, row2);
  if (engine_.Settings.DrawMode == 1) target_.RepaintNow();
}

}  // namespace reference
