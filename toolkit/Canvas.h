// Pixel-exact drawing on a control's image: pen, brush, one-pixel rows and
// columns, text with the control's font, and raster copies of a bitmap.
#pragma once

#include <QFont>
#include <QImage>
#include <string_view>

#include "runtime/Color.h"
#include "toolkit/Colors.h"
#include "toolkit/Rect.h"

namespace tk {

// How CopyRaster combines a source bitmap with the destination, per colour bit.
enum class TRasterOp {
  SrcCopy,     // destination := source
  SrcAnd,      // destination := destination AND source (SRCAND)
  MergePaint,  // destination := destination OR NOT source (MERGEPAINT)
};

class TCanvas {
 public:
  // The image drawn on; nullptr leaves only measuring possible.
  void SetTarget(QImage* image) { target_ = image; }
  QImage* Target() const { return target_; }

  rtl::TColor PenColor() const { return penColor_; }
  void SetPenColor(rtl::TColor color) { penColor_ = color; }
  rtl::TColor BrushColor() const { return brushColor_; }
  void SetBrushColor(rtl::TColor color) { brushColor_ = color; }
  const QFont& Font() const { return font_; }
  rtl::TColor FontColor() const { return fontColor_; }
  void SetFont(const QFont& font, rtl::TColor color);

  // Fills rect (right and bottom excluded) with the brush colour.
  void FillRect(const TRect& rect);
  // Pen-coloured one-pixel lines, both ends included; pixels outside are skipped.
  void Column(int x, int y1, int y2);
  void Row(int y, int x1, int x2);
  void SetPixel(int x, int y, rtl::TColor color);
  // The plain RGB value of a pixel (0 outside the image).
  rtl::TColor Pixel(int x, int y) const;

  // Text is UTF-8. Measures with the canvas font.
  int TextWidth(std::string_view text) const;
  int TextHeight(std::string_view text) const;
  // Draws text in the font colour with its cell's top-left corner at (x, y),
  // clipped to clip; the background is left as it is.
  void TextRect(const TRect& clip, int x, int y, std::string_view text);

  // Combines source with the destination at (x, y), pixel for pixel.
  void CopyRaster(int x, int y, const QImage& source, TRasterOp op);

 private:
  QImage* target_ = nullptr;
  rtl::TColor penColor_ = rtl::clBlack;
  rtl::TColor brushColor_ = rtl::clWhite;
  QFont font_;
  rtl::TColor fontColor_ = clWindowText;
};

}  // namespace tk
