// TCanvasImage: the image control that shows the 400 x 400 canvas bitmap and
// is the draw target of the engine, with an immediate repaint.
#pragma once

#include <QImage>
#include <QWidget>

#include "engine/DrawTarget.h"
#include "runtime/Bitmap8.h"

// Holds the bitmap so that it exists before the draw target that refers to it.
struct CanvasPicture {
  rtl::Bitmap8 canvas{400, 400};
};

class TCanvasImage : public QWidget, private CanvasPicture, public engine::BitmapTarget {
  Q_OBJECT

 public:
  explicit TCanvasImage(QWidget* parent = nullptr);

  rtl::Bitmap8& Picture() { return canvas; }
  const rtl::Bitmap8& Picture() const { return canvas; }

  // Paints the control before returning.
  void RepaintNow() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage shown_;  // the bitmap's rows as Qt draws them, refreshed where painted
};
