// Draws the segments of one drawing pass with Cairo on an RGB or RGBA canvas,
// given in fitted canvas coordinates before rounding, and encodes it as PNG.
// Knows no files and no L-systems; the 8-bit palette canvas is Bitmap8's.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/Color.h"
#include "runtime/PictureStyle.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace rtl {

class CairoPicture {
 public:
  // width × height pixels on style's background (RGB, or RGBA when it is
  // transparent); frame adds the black one-pixel border of the bitmap canvas.
  // Aliased lines are drawn at least one pixel wide, so they stay unbroken.
  // Throws std::bad_alloc when memory runs out, Exception "描画エラー: <Cairo's
  // message>" when Cairo fails otherwise; so may every call below.
  CairoPicture(int width, int height, bool frame, TColor lineColor, const PictureStyle& style);
  ~CairoPicture();
  CairoPicture(const CairoPicture&) = delete;
  CairoPicture& operator=(const CairoPicture&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }

  // Pixel columns and rows as the fit computes them, like SvgWriter's. A
  // segment that starts where the previous one ended continues its line.
  void AddSegment(double x1, double y1, double x2, double y2);

  // The picture so far as rows of straight (not premultiplied) RGBA, top-down.
  void CopyRgba(std::vector<std::uint8_t>& rgba);

  // PNG of the picture so far: colour type RGB, or RGBA on a transparent ground.
  std::vector<std::uint8_t> EncodePng();

 private:
  void StrokePending(cairo_t* cr);
  void Flush();

  int width_, height_;
  bool opaque_;
  struct Surface {
    void operator()(cairo_surface_t* surface) const;
  };
  struct Context {
    void operator()(cairo_t* cr) const;
  };
  std::unique_ptr<cairo_surface_t, Surface> surface_;
  std::unique_ptr<cairo_t, Context> cr_;
  // Segments since the last stroke, and where the last one ended.
  std::uint32_t pending_ = 0;
  double lastX_ = 0, lastY_ = 0;
  double red_, green_, blue_;
  double lineWidth_;
  bool antialias_;
};

}  // namespace rtl
