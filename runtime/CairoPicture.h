// Draws the segments of one drawing pass with Cairo as a smooth picture, given
// in fitted canvas coordinates before rounding: the line colour over the
// ground and the frame, in RGB, or RGBA when the ground is transparent. Holds
// some rows of the picture (all of them by default); knows no files and no
// L-systems. The 8-bit palette canvas is Bitmap8's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/CairoLines.h"
#include "runtime/Color.h"
#include "runtime/PictureStyle.h"

namespace rtl {

class CairoPicture {
 public:
  // width × height pixels on style's background; frame adds the black
  // one-pixel border of the bitmap canvas. Holds rows top .. top + rows (rows
  // < 0: to the bottom), drawn on threads threads. Throws std::bad_alloc when
  // memory runs out, Exception "描画エラー: <Cairo's message>" when Cairo fails
  // otherwise; so may every call below.
  CairoPicture(int width, int height, bool frame, TColor lineColor, const PictureStyle& style, std::size_t threads = 1,
               int top = 0, int rows = -1);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Opaque() const { return opaque_; }
  int Channels() const { return opaque_ ? 3 : 4; }

  // Pixel columns and rows as the fit computes them, like SvgWriter's.
  void AddSegment(float x1, float y1, float x2, float y2) { lines_->AddSegment(x1, y1, x2, y2); }

  // The rows so far as straight (not premultiplied) RGBA, top-down.
  void CopyRgba(std::vector<std::uint8_t>& rgba);

  // Strokes what is left; afterwards Row gives the finished rows.
  void Finish() { lines_->Finish(); }
  // Row y (from top on) as Channels() bytes a pixel, straight colours.
  void Row(int y, std::uint8_t* out) const;

  // PNG of the whole picture: colour type RGB, or RGBA on a transparent ground.
  std::vector<std::uint8_t> EncodePng();

 private:
  // One pixel of line over ground at coverage a, as Channels() bytes.
  void Blend(int x, int y, std::uint8_t a, std::uint8_t* out) const;

  int width_, height_;
  bool frame_, opaque_;
  std::uint8_t line_[3];
  std::uint8_t ground_[3];
  std::unique_ptr<CairoLines> lines_;
  std::vector<std::uint8_t> coverage_;  // of the last copy
};

}  // namespace rtl
