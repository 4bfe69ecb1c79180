// TCanvasImage: the image control that shows the 400 x 400 canvas bitmap and
// is the draw target of the engine, with an immediate repaint that a Draw on
// a worker thread hands to the GUI thread.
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

  // Paints the control before returning. From another thread the GUI thread
  // paints while the caller waits, so that the bitmap is not written meanwhile.
  void RepaintNow() override;

  // While a Draw writes the bitmap from another thread, paints show the picture
  // as it was at the start or at the last RepaintNow.
  void SetDrawing(bool drawing);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void CopyRows(const QRect& area);

  QImage shown_;  // the bitmap's rows as Qt draws them, refreshed where painted
  bool drawing_ = false;
};
