// Small helpers shared by the engine tests: a target that records what it is
// asked to draw, and the two interpreters behind one signature.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/DrawTarget.h"
#include "engine/Engine.h"
#include "engine/Turtle.h"
#include "ReferenceTurtle.h"

namespace enginetest {

// The rules of the program's default figure.
inline const std::vector<std::string> DefaultRules = {"W=YF++ZF----XF[-YF----WF]++", "X=+YF--ZF[---WF--XF]+",
                                                      "Y=-WF++XF[+++YF++ZF]-", "Z=--YF++++WF[+ZF++++XF]--XF", "F="};

struct Fitted {
  long double C1, R1, C2, R2;
};
struct Line {
  int X1, Y1, X2, Y2;
  bool operator==(const Line&) const = default;
};

class RecordingTarget : public engine::DrawTarget {
 public:
  void SetPenColor(rtl::TColor color) override { Pens.push_back(color); }
  void Polyline(int x1, int y1, int x2, int y2) override { Lines.push_back({x1, y1, x2, y2}); }
  void RepaintNow() override { ++Repaints; }
  bool WantsFittedPoints() const override { return true; }
  void FittedSegment(long double c1, long double r1, long double c2, long double r2) override {
    Points.push_back({c1, r1, c2, r2});
  }

  std::vector<rtl::TColor> Pens;
  std::vector<Line> Lines;
  std::vector<Fitted> Points;
  int Repaints = 0;
};

// One pass of either interpreter: the engine's or the reference.
using Interpreter =
    std::function<engine::PassCounts(engine::Engine&, engine::DrawTarget&, std::int32_t, const std::string&, bool)>;

inline engine::PassCounts RunEngine(engine::Engine& e, engine::DrawTarget& target, std::int32_t depth,
                                    const std::string& text, bool measureOnly) {
  return engine::RunTurtleCounted(e, target, depth, text, measureOnly);
}

inline engine::PassCounts RunReference(engine::Engine& e, engine::DrawTarget& target, std::int32_t depth,
                                       const std::string& text, bool measureOnly) {
  reference::ReferenceTurtle turtle(e, target);
  turtle.RunTurtle(depth, text, measureOnly);
  return {turtle.Moves(), turtle.Segments()};
}

}  // namespace enginetest
