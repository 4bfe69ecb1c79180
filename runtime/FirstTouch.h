// Which segment of a drawing pass first set each pixel of the 8-bit canvas, so
// that the canvas can be shown as it stood after any number of segments.
// Knows no L-systems; the lines are Bitmap8's, in the one pen colour of a pass.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/Bitmap8.h"

namespace rtl {

class FirstTouch {
 public:
  // start: the canvas before the pass; penColor: the colour of every line.
  FirstTouch(const Bitmap8& start, TColor penColor);

  // The next segment, with the pixels Bitmap8::Polyline would set.
  void AddLine(int x1, int y1, int x2, int y2);
  // The first segment of each pixel, rows top-down, UINT64_MAX where none:
  // for a pass that sets them itself instead of through AddLine.
  std::uint64_t* Stamps() { return touched_.data(); }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // The canvas after its first `segments` segments as straight RGBA rows.
  void CopyRgba(std::uint64_t segments, std::vector<std::uint8_t>& rgba) const;

 private:
  static constexpr std::uint64_t Never = UINT64_MAX;
  std::vector<TColor> start_;           // colour of each pixel before the pass
  std::vector<std::uint64_t> touched_;  // index of the first segment that set it
  int width_, height_;
  TColor pen_;
  std::uint64_t segments_ = 0;
};

}  // namespace rtl
