// How the renderer's smooth pictures draw their lines and ground: the line
// width in canvas pixels, antialiasing and the background. Drawing is elsewhere.
#pragma once

#include <optional>

#include "runtime/Color.h"

namespace rtl {

struct PictureStyle {
  double LineWidth = 1;  // in pixels of the canvas drawn on
  bool Antialias = false;
  std::optional<TColor> Background = clWhite;  // nullopt: transparent
};

}  // namespace rtl
