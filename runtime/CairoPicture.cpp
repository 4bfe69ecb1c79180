#include "runtime/CairoPicture.h"

#include "runtime/PngWriter.h"

namespace rtl {

CairoPicture::CairoPicture(int width, int height, bool frame, TColor lineColor, const PictureStyle& style,
                           std::size_t threads, int top, int rows)
    : width_(width),
      height_(height),
      frame_(frame),
      opaque_(style.Background.has_value()),
      line_{std::uint8_t(RedOf(lineColor)), std::uint8_t(GreenOf(lineColor)), std::uint8_t(BlueOf(lineColor))},
      ground_{std::uint8_t(RedOf(style.Background.value_or(clBlack))),
              std::uint8_t(GreenOf(style.Background.value_or(clBlack))),
              std::uint8_t(BlueOf(style.Background.value_or(clBlack)))},
      lines_(MakeCairoLines(width, top, rows < 0 ? height - top : rows, style, threads)) {}

// Once per pixel of every frame and of every written row (bench: the
// antialiased rows of the picture bench).
void CairoPicture::Blend(int x, int y, std::uint8_t a, std::uint8_t* out) const {
  // The frame's pixels exactly, as the bitmap canvas sets them, under the lines.
  const bool frame = frame_ && (x == 0 || y == 0 || x == width_ - 1 || y == height_ - 1);
  static const std::uint8_t black[3] = {0, 0, 0};
  const std::uint8_t* ground = frame ? black : ground_;
  if (opaque_ || frame) {
    for (int c = 0; c < 3; ++c) out[c] = std::uint8_t((ground[c] * (255 - a) + line_[c] * a + 127) / 255);
    if (!opaque_) out[3] = 255;
    return;
  }
  // On a clear ground the line keeps its colour and its coverage is the alpha.
  for (int c = 0; c < 3; ++c) out[c] = a == 0 ? 0 : line_[c];
  out[3] = a;
}

void CairoPicture::Row(int y, std::uint8_t* out) const {
  const std::uint8_t* coverage = lines_->Row(y);
  const int channels = Channels();
  for (int x = 0; x < width_; ++x, out += channels) Blend(x, y, coverage[x], out);
}

void CairoPicture::CopyRgba(std::vector<std::uint8_t>& rgba) {
  lines_->CopyCoverage(coverage_);
  rgba.resize(coverage_.size() * 4);
  std::uint8_t* out = rgba.data();
  const std::uint8_t* a = coverage_.data();
  for (int y = lines_->Top(); y < lines_->Top() + lines_->Rows(); ++y) {
    for (int x = 0; x < width_; ++x, out += 4) {
      Blend(x, y, *a++, out);
      if (opaque_) out[3] = 255;
    }
  }
}

std::vector<std::uint8_t> CairoPicture::EncodePng() {
  Finish();
  PngRows png(width_, height_, opaque_ ? PngColors::Rgb : PngColors::Rgba);
  std::vector<std::uint8_t> bytes;
  const std::string_view rows = png.AddRows(height_, [this](int y, std::uint8_t* out) { Row(y, out); });
  bytes.insert(bytes.end(), rows.begin(), rows.end());
  const std::string_view end = png.Finish();
  bytes.insert(bytes.end(), end.begin(), end.end());
  return bytes;
}

}  // namespace rtl
