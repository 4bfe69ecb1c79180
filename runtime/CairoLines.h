// The coverage mask (one byte a pixel) of some rows of a smooth picture, as
// Cairo strokes the fitted segments of one drawing pass onto it, on threads.
// How the work is cut (bands of rows, or whole strokes) is the subclasses';
// colours, frames and encoding are CairoPicture's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/PictureStyle.h"

namespace rtl {

class CairoLines {
 public:
  virtual ~CairoLines() = default;

  virtual int Width() const = 0;
  virtual int Top() const = 0;
  virtual int Rows() const = 0;

  // Pixel columns and rows as the fit computes them, like SvgWriter's.
  virtual void AddSegment(float x1, float y1, float x2, float y2) = 0;

  // The mask so far with the unfinished stroke drawn on a copy, so that the
  // strokes stay the same whether or not copies are taken: rows top-down,
  // Width() bytes each.
  virtual void CopyCoverage(std::vector<std::uint8_t>& coverage) = 0;

  // Strokes what is left; no segments afterwards.
  virtual void Finish() = 0;
  // A row of the finished mask, y from Top() on.
  virtual const std::uint8_t* Row(int y) const = 0;
};

// Rows top .. top + rows of a picture width pixels wide, stroked on threads
// threads. Throws std::bad_alloc, or
// Exception "描画エラー: <Cairo's message>"; so may every call of the lines.
std::unique_ptr<CairoLines> MakeCairoLines(int width, int top, int rows, const PictureStyle& style,
                                           std::size_t threads);

}  // namespace rtl
