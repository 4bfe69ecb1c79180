// The engine's records: the turtle, the settings of one Draw and the box of the
// measured figure. They have no behaviour beyond the box reset.
#pragma once

#include <cstdint>

#include "runtime/Color.h"

namespace engine {

struct TurtleState {
  double X = 0;
  double Y = 0;
  double Heading = 0;     // radians, 0 = up, larger = clockwise on the canvas
  double StepLength = 0;  // length of a move at the current expansion level
};

struct DrawSettings {
  rtl::TColor LineColor = 0;
  double StartAngle = 0;  // degrees
  double TurnAngle = 0;   // degrees when read, radians during the passes
  double StepScale = 0;
  double Noise = 0;           // radians
  std::int32_t DrawMode = 0;  // 0 all at once, 1 one after another
};

struct FitBox {
  double MaxX = 0;
  double MinX = 0;
  double MaxY = 0;
  double MinY = 0;
  // Starting values of the running maxima and minima.
  void Reset() {
    MinX = 10000.0;
    MaxX = -10000.0;
    MinY = 10000.0;
    MaxY = -10000.0;
  }
};

}  // namespace engine
