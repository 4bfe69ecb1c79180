/*
 * Draws straight into the pixels of target_, clipping by hand, and leaves only text to QPainter.
 * Scan lines are treated as arrays of QRgb, so the target must have 32-bit pixels. Pen, brush and
 * font colours are resolved at each drawing call. Without a target, drawing does nothing, but text
 * can still be measured.
 */
#include "toolkit/Canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <algorithm>

namespace tk {

namespace {

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QRgb ToRgb(rtl::TColor color) { return ResolveColor(color).rgb(); }

}  // namespace

void TCanvas::SetFont(const QFont& font, rtl::TColor color) {
  font_ = font;
  fontColor_ = color;
}

void TCanvas::FillRect(const TRect& rect) {
  if (!target_) return;
  // Clip first, since the fill writes through raw pointers. Right and Bottom are exclusive: Left
  // 2, Right 5 fills columns 2, 3 and 4.
  const int left = std::max(rect.Left, 0);
  const int top = std::max(rect.Top, 0);
  const int right = std::min(rect.Right, target_->width());
  const int bottom = std::min(rect.Bottom, target_->height());
  const QRgb rgb = ToRgb(brushColor_);
  for (int y = top; y < bottom; ++y) {
    auto* line = reinterpret_cast<QRgb*>(target_->scanLine(y));
    // An inverted or off-screen rectangle can leave right below left; the max makes that an empty
    // range.
    std::fill(line + left, line + std::max(left, right), rgb);
  }
}

void TCanvas::Column(int x, int y1, int y2) {
  if (!target_ || x < 0 || x >= target_->width()) return;
  const QRgb rgb = ToRgb(penColor_);
  // Unlike FillRect, both ends are included: y1 = 2, y2 = 4 paints three pixels.
  for (int y = std::max(y1, 0); y <= std::min(y2, target_->height() - 1); ++y) {
    reinterpret_cast<QRgb*>(target_->scanLine(y))[x] = rgb;
  }
}

void TCanvas::Row(int y, int x1, int x2) {
  if (!target_ || y < 0 || y >= target_->height()) return;
  const QRgb rgb = ToRgb(penColor_);
  auto* line = reinterpret_cast<QRgb*>(target_->scanLine(y));
  for (int x = std::max(x1, 0); x <= std::min(x2, target_->width() - 1); ++x) line[x] = rgb;
}

void TCanvas::SetPixel(int x, int y, rtl::TColor color) {
  if (!target_ || !target_->rect().contains(x, y)) return;
  reinterpret_cast<QRgb*>(target_->scanLine(y))[x] = ToRgb(color);
}

rtl::TColor TCanvas::Pixel(int x, int y) const {
  if (!target_ || !target_->rect().contains(x, y)) return 0;
  return FromQColor(QColor(target_->pixel(x, y)));
}

int TCanvas::TextWidth(std::string_view text) const { return QFontMetrics(font_).horizontalAdvance(FromUtf8(text)); }

int TCanvas::TextHeight(std::string_view /*text*/) const {
  // The cell height of the font, whatever the characters.
  return QFontMetrics(font_).height();
}

void TCanvas::TextRect(const TRect& clip, int x, int y, std::string_view text) {
  if (!target_) return;
  QPainter painter(target_);
  painter.setClipRect(QRect(clip.Left, clip.Top, clip.Width(), clip.Height()));
  painter.setFont(font_);
  painter.setPen(ResolveColor(fontColor_));
  // drawText takes the baseline, so adding the ascent makes y the top of the text.
  painter.drawText(QPoint(x, y + QFontMetrics(font_).ascent()), FromUtf8(text));
}

void TCanvas::CopyRaster(int x, int y, const QImage& source, TRasterOp op) {
  if (!target_) return;
  const QImage rgb = source.convertToFormat(QImage::Format_RGB32);
  for (int sy = 0; sy < rgb.height(); ++sy) {
    const int dy = y + sy;
    if (dy < 0 || dy >= target_->height()) continue;
    const auto* from = reinterpret_cast<const QRgb*>(rgb.constScanLine(sy));
    auto* to = reinterpret_cast<QRgb*>(target_->scanLine(dy));
    for (int sx = 0; sx < rgb.width(); ++sx) {
      const int dx = x + sx;
      if (dx < 0 || dx >= target_->width()) continue;
      const QRgb s = from[sx] & 0xFFFFFFu;
      const QRgb d = to[dx] & 0xFFFFFFu;
      QRgb result = s;
      switch (op) {
        case TRasterOp::SrcCopy: result = s; break;
        case TRasterOp::SrcAnd: result = d & s; break;
        // A white source pixel leaves d unchanged here and in SrcAnd; a black one gives white
        // here, black there.
        case TRasterOp::MergePaint: result = d | (~s & 0xFFFFFFu); break;
      }
      // The masks cleared the top byte; setting it keeps the pixel opaque.
      to[dx] = 0xFF000000u | result;
    }
  }
}

}  // namespace tk
