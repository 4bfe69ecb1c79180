// Where the drawing pass puts its segments: a pen colour, a 1-pixel line and an
// immediate repaint. BitmapTarget draws on a Bitmap8 and shows nothing.
#pragma once

#include "runtime/Bitmap8.h"
#include "runtime/Color.h"

namespace engine {

class DrawTarget {
 public:
  virtual ~DrawTarget() = default;
  virtual void SetPenColor(rtl::TColor color) = 0;
  virtual void Polyline(int x1, int y1, int x2, int y2) = 0;
  virtual void RepaintNow() = 0;
  // The bitmap the lines land on, when there is one; lets the drawing pass
  // write its pixels directly (the same pixels Polyline would set).
  virtual rtl::Bitmap8* DirectBitmap() { return nullptr; }
};

class BitmapTarget : public DrawTarget {
 public:
  explicit BitmapTarget(rtl::Bitmap8& bitmap) : bitmap_(&bitmap) {}
  rtl::Bitmap8& Bitmap() { return *bitmap_; }

  void SetPenColor(rtl::TColor color) override { bitmap_->SetPenColor(color); }
  void Polyline(int x1, int y1, int x2, int y2) override { bitmap_->Polyline(x1, y1, x2, y2); }
  void RepaintNow() override {}
  rtl::Bitmap8* DirectBitmap() override { return bitmap_; }

 protected:
  void Rebind(rtl::Bitmap8& bitmap) { bitmap_ = &bitmap; }

 private:
  rtl::Bitmap8* bitmap_;
};

}  // namespace engine
