/*
 * Copies the starting canvas as colours, then keeps for each pixel the index of the earliest line
 * to reach it. CopyRgba compares these stamps with a segment count. One pass thus serves any
 * frame, in any order, without redrawing.
 */
#include "runtime/FirstTouch.h"

namespace rtl {

FirstTouch::FirstTouch(const Bitmap8& start, TColor penColor)
    : touched_(std::size_t(start.Width()) * std::size_t(start.Height()), Never),
      width_(start.Width()),
      height_(start.Height()),
      pen_(Bitmap8::Palette()[Bitmap8::NearestIndex(penColor)]) {
  start_.reserve(touched_.size());
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) start_.push_back(start.ColorAt(x, y));
}

// Once per segment of the pass (bench: depth 10 animation of 100 frames).
void FirstTouch::AddLine(int x1, int y1, int x2, int y2) {
  // Counted even if clipping leaves no pixel, so the index stays the line's place in the pass.
  const std::uint64_t index = segments_++;
  std::uint64_t* touched = touched_.data();
  const std::size_t width = std::size_t(width_);
  Bitmap8::RasterLine(width_, height_, x1, y1, x2, y2, [touched, width, index](int x, int y) {
    std::uint64_t& first = touched[std::size_t(y) * width + std::size_t(x)];
    if (first == Never) first = index;
  });
}

void FirstTouch::CopyRgba(std::uint64_t segments, std::vector<std::uint8_t>& rgba) const {
  rgba.resize(touched_.size() * 4);
  std::uint8_t* out = rgba.data();
  for (std::size_t i = 0; i < touched_.size(); ++i, out += 4) {
    // With segments = 3, stamps 0 to 2 show the pen and 3 the start colour. Never is the largest
    // value, so it is below no count.
    const TColor color = touched_[i] < segments ? pen_ : start_[i];
    out[0] = std::uint8_t(RedOf(color));
    out[1] = std::uint8_t(GreenOf(color));
    out[2] = std::uint8_t(BlueOf(color));
    out[3] = 255;
  }
}

}  // namespace rtl
