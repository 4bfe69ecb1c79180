// Where the drawing pass puts its segments: a pen colour, a 1-pixel line and an
// immediate repaint. BitmapTarget draws on a Bitmap8 and shows nothing;
// StampTarget records which segment first set each pixel.
#pragma once

#include <cstdint>

#include "runtime/Bitmap8.h"
#include "runtime/Color.h"
#include "runtime/FirstTouch.h"

namespace engine {

// Per pixel of a canvas, the index of the first segment that set it
// (UINT64_MAX: none yet); rows top-down, Width entries each.
struct StampGrid {
  std::uint64_t* Stamps = nullptr;
  int Width = 0, Height = 0;
};

// A bit a pixel (bit x % 64 of word x / 64 of a row), set where Polyline
// would set the pen colour; rows top-down, WordsPerRow words each.
struct BitGrid {
  std::uint64_t* Words = nullptr;
  int Width = 0, Height = 0;
  std::size_t WordsPerRow = 0;
};

// The square the measured box is fitted into: columns Margin .. Margin + Square,
// rows the same, y mirrored about row Margin + Square.
struct FitFrame {
  long double Square = 380;
  long double Margin = 10;
};

class DrawTarget {
 public:
  virtual ~DrawTarget() = default;
  virtual void SetPenColor(rtl::TColor color) = 0;
  virtual void Polyline(int x1, int y1, int x2, int y2) = 0;
  virtual void RepaintNow() = 0;
  // The bitmap the lines land on, when there is one; lets the drawing pass
  // write its pixels directly (the same pixels Polyline would set).
  virtual rtl::Bitmap8* DirectBitmap() { return nullptr; }
  // Instead of a bitmap: the first segment of the pass that set each pixel,
  // which the drawing pass of mode 0 without noise may then stamp directly.
  virtual StampGrid DirectStamps() { return {}; }
  // Instead of a bitmap, on canvases too large for a byte a pixel: the bits
  // the drawing pass of mode 0 may set directly.
  virtual BitGrid DirectBits() { return {}; }
  virtual FitFrame Fit() const { return {}; }
  // A target that wants the fitted coordinates before rounding says so here and
  // receives them for every segment, before its Polyline.
  virtual bool WantsFittedPoints() const { return false; }
  virtual void FittedSegment(long double /*column1*/, long double /*row1*/, long double /*column2*/,
                             long double /*row2*/) {}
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

// The pixels of each segment stamped into a FirstTouch record: through
// Polyline, or (direct) by the drawing pass itself where it can.
class StampTarget final : public DrawTarget {
 public:
  StampTarget(rtl::FirstTouch& stamps, bool direct, FitFrame fit = {}) : stamps_(stamps), fit_(fit), direct_(direct) {}
  void SetPenColor(rtl::TColor) override {}
  void Polyline(int x1, int y1, int x2, int y2) override { stamps_.AddLine(x1, y1, x2, y2); }
  void RepaintNow() override {}
  StampGrid DirectStamps() override {
    if (!direct_) return {};
    return {stamps_.Stamps(), stamps_.Width(), stamps_.Height()};
  }
  FitFrame Fit() const override { return fit_; }

 private:
  rtl::FirstTouch& stamps_;
  FitFrame fit_;
  bool direct_;
};

}  // namespace engine
