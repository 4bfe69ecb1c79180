/*
 * Turns the field texts into a finished drawing. The rules and settings are rebuilt first, then
 * the axiom is walked twice from the same start: once to measure, once to draw with the box now
 * known. Both passes work on the one Engine passed in, so their order matters.
 */
#include "engine/DrawCommand.h"

#include <chrono>

#include "engine/RuleTable.h"
#include "engine/StopCheck.h"
#include "engine/Turtle.h"
#include "engine/TurtleMath.h"
#include "runtime/Errors.h"
#include "runtime/NumberConversion.h"

namespace engine {

namespace {

// pi rounded to extended precision, the value the angle conversion uses.
constexpr long double Pi = 3.14159265358979323846264338327950288L;

// The product and quotient stay in long double and are narrowed to a double only at the end; 36
// degrees gives about 0.6283.
double Radians(double degrees) { return StoreDouble(Pi * degrees / 180); }

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

DrawStats RunDrawCommand(Engine& engine, DrawTarget& target, const DrawFields& fields) {
  ThrowIfStopped(engine.Stop);
  engine.Box.Reset();
  engine.Settings.DrawMode = fields.DrawMode;
  engine.Rules.Reset();
  for (int i = 5; i < 10; ++i) engine.Rules.ApplyRuleLine(fields.Edit[std::size_t(i)]);
  DrawSettings& settings = engine.Settings;
  settings.StartAngle = rtl::StrToFloat(fields.Edit[0]);
  settings.TurnAngle = rtl::StrToFloat(fields.Edit[1]);
  settings.StepScale = rtl::StrToFloat(fields.Edit[2]);
  settings.Noise = rtl::StrToFloat(fields.Edit[3]);
  const std::string axiom = LowerCaseAscii(fields.Edit[4]);
  const double heading = Radians(settings.StartAngle);
  // TurnAngle held degrees until here and is converted in place, while StartAngle stays in degrees
  // and only the local heading is in radians.
  settings.TurnAngle = Radians(settings.TurnAngle);

  DrawStats stats;
  engine.Turtle = {0, 0, heading, 1.0};
  auto start = std::chrono::steady_clock::now();
  RunTurtle(engine, target, fields.Depth, axiom, true);
  stats.MeasureSeconds = SecondsSince(start);

  ThrowIfStopped(engine.Stop);
  // The drawing pass has to retrace the measured path, so position, heading and scale go back to
  // the values the first pass began with.
  engine.Turtle = {0, 0, heading, 1.0};
  start = std::chrono::steady_clock::now();
  const PassCounts counts = RunTurtleCounted(engine, target, fields.Depth, axiom, false);
  stats.DrawSeconds = SecondsSince(start);
  stats.Moves = counts.Moves;
  stats.Segments = counts.Segments;
  return stats;
}

}  // namespace engine
