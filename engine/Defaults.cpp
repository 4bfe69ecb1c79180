/*
 * Supplies the starting field values for a Draw: two angles in degrees, step scale, noise and
 * axiom, then five rule lines, in the index order RunDrawCommand reads.
 */
#include "engine/Defaults.h"

namespace engine {

DrawFields DefaultFields() {
  DrawFields fields;
  fields.Edit = {"90",
                 "36",
                 "1.0",
                 "0.0",
                 "[X]++[X]++[X]++[X]++[X]",
                 "W=YF++ZF----XF[-YF----WF]++",
                 "X=+YF--ZF[---WF--XF]+",
                 "Y=-WF++XF[+++YF++ZF]-",
                 "Z=--YF++++WF[+ZF++++XF]--XF",
                 "F="};
  fields.Depth = 5;
  fields.DrawMode = 0;
  return fields;
}

}  // namespace engine
