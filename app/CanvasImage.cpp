/*
 * Shows the engine's canvas through an indexed QImage that a paint refreshes from the bitmap
 * before drawing it. While the drawing flag is set, paints use that copy as it is. The bitmap is
 * then copied only at hand-over points: when SetDrawing raises the flag, and when RepaintNow is
 * called from another thread.
 */
#include "app/CanvasImage.h"

#include <QPaintEvent>
#include <QPainter>
#include <QThread>
#include <algorithm>
#include <cstring>

namespace {

QList<QRgb> PaletteTable() {
  QList<QRgb> table;
  for (const rtl::TColor color : rtl::Bitmap8::Palette())
    table.push_back(qRgb(rtl::RedOf(color), rtl::GreenOf(color), rtl::BlueOf(color)));
  return table;
}

}  // namespace

TCanvasImage::TCanvasImage(QWidget* parent) : QWidget(parent), engine::BitmapTarget(canvas) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  static const QList<QRgb> table = PaletteTable();
  shown_ = QImage(Picture().Width(), Picture().Height(), QImage::Format_Indexed8);
  shown_.setColorTable(table);
}

void TCanvasImage::RepaintNow() {
  if (QThread::currentThread() == thread()) {
    repaint();
    return;
  }
  QMetaObject::invokeMethod(
      this,
      [this] {
        // paintEvent skips its copy while drawing_ is set, so the new rows must be fetched before
        // the repaint.
        CopyRows(rect());
        repaint();
      },
      Qt::BlockingQueuedConnection);
}

void TCanvasImage::SetDrawing(bool drawing) {
  if (drawing) CopyRows(rect());
  drawing_ = drawing;
}

// Only the rows being painted are copied: in the one-after-another mode every
// segment repaints the control.
void TCanvasImage::CopyRows(const QRect& area) {
  const rtl::Bitmap8& bitmap = Picture();
  // An area outside the bitmap leaves an empty rectangle with bottom() below top(), so no row is
  // copied.
  const QRect rows = area & QRect(0, 0, bitmap.Width(), bitmap.Height());
  for (int y = rows.top(); y <= rows.bottom(); ++y)
    std::memcpy(shown_.scanLine(y), bitmap.Row(y), std::size_t(bitmap.Width()));
}

void TCanvasImage::paintEvent(QPaintEvent* event) {
  const QRect area = event->rect() & QRect(0, 0, Picture().Width(), Picture().Height());
  if (!drawing_) CopyRows(area);
  QPainter painter(this);
  painter.drawImage(area.topLeft(), shown_, area);
}
