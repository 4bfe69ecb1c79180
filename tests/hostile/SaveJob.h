// The one save that the kill test interrupts, shared by the saving child and
// the test that checks what it left: large enough that writing takes several
// system calls, and fixed so the test knows every byte the child meant to write.
#pragma once

#include <array>
#include <string>

#include "runtime/Bitmap8.h"
#include "runtime/Color.h"

inline std::array<std::string, 10> SaveJobFields() {
  return {"90", "36", "1.0", "0.0", std::string(8 << 20, 'f'), "F=FF", "", "", "", "G=F"};
}
inline constexpr int SaveJobDepth = 7;

inline rtl::Bitmap8 SaveJobCanvas() {
  rtl::Bitmap8 canvas(400, 400);
  canvas.SetPenColor(rtl::clBlack);
  canvas.SetBrushColor(rtl::clWhite);
  canvas.Rectangle(0, 0, 400, 400);
  for (int i = 0; i < 400; i += 7) {
    canvas.SetPenColor(rtl::RGBColor(i % 256, 255 - i % 256, 51 * (i % 6)));
    canvas.Polyline(i, 0, 399 - i, 399);
  }
  return canvas;
}
