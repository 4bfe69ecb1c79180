#include "runtime/CairoPicture.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "runtime/Errors.h"

namespace rtl {

namespace {

// Segments per stroke: Cairo strokes a path as one shape, so a bounded path
// keeps each stroke cheap while lines that cross within it still join cleanly.
// 256 was quickest of 16 to 65536 (bench: depth 7 antialiased PNG).
constexpr std::uint32_t SegmentsPerStroke = 256;

// Out of memory reads as it does everywhere else.
void Check(cairo_status_t status) {
  if (status == CAIRO_STATUS_NO_MEMORY) throw std::bad_alloc();
  if (status != CAIRO_STATUS_SUCCESS) throw Exception(std::string("描画エラー: ") + cairo_status_to_string(status));
}

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
  try {
    bytes->insert(bytes->end(), data, data + length);
  } catch (...) {  // nothing may unwind through Cairo
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

void CairoPicture::Surface::operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
void CairoPicture::Context::operator()(cairo_t* cr) const { cairo_destroy(cr); }

CairoPicture::CairoPicture(int width, int height, bool frame, TColor lineColor, const PictureStyle& style)
    : width_(width),
      height_(height),
      opaque_(style.Background.has_value()),
      surface_(cairo_image_surface_create(opaque_ ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, width, height)),
      red_(RedOf(lineColor) / 255.0),
      green_(GreenOf(lineColor) / 255.0),
      blue_(BlueOf(lineColor) / 255.0),
      // Aliased, a stroke sets the pixels whose centres it covers: thinner
      // than a pixel it would break into dots, so it is one pixel at least.
      lineWidth_(style.Antialias ? style.LineWidth : std::max(style.LineWidth, 1.0)),
      antialias_(style.Antialias) {
  Check(cairo_surface_status(surface_.get()));
  cr_.reset(cairo_create(surface_.get()));
  Check(cairo_status(cr_.get()));
  cairo_t* cr = cr_.get();
  if (style.Background) {
    const TColor ground = *style.Background;
    cairo_set_source_rgb(cr, RedOf(ground) / 255.0, GreenOf(ground) / 255.0, BlueOf(ground) / 255.0);
    cairo_paint(cr);
  }
  if (frame) {
    // The frame's pixels exactly, as the bitmap canvas sets them.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 0, 0, width, 1);
    cairo_rectangle(cr, 0, height - 1, width, 1);
    cairo_rectangle(cr, 0, 0, 1, height);
    cairo_rectangle(cr, width - 1, 0, 1, height);
    cairo_fill(cr);
  }
  Check(cairo_status(cr));
}

CairoPicture::~CairoPicture() = default;

void CairoPicture::AddSegment(double x1, double y1, double x2, double y2) {
  // A pixel (c, r) covers the unit square from (c, r): lines run through centres.
  cairo_t* cr = cr_.get();
  if (pending_ == 0 || x1 != lastX_ || y1 != lastY_) cairo_move_to(cr, x1 + 0.5, y1 + 0.5);
  // Round caps let a segment of length 0 show as a dot.
  cairo_line_to(cr, x2 + 0.5, y2 + 0.5);
  lastX_ = x2;
  lastY_ = y2;
  if (++pending_ == SegmentsPerStroke) Flush();
}

void CairoPicture::StrokePending(cairo_t* cr) {
  cairo_set_antialias(cr, antialias_ ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgb(cr, red_, green_, blue_);
  cairo_set_line_width(cr, lineWidth_);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

void CairoPicture::Flush() {
  if (pending_ == 0) return;
  StrokePending(cr_.get());
  pending_ = 0;
  Check(cairo_status(cr_.get()));
}

void CairoPicture::CopyRgba(std::vector<std::uint8_t>& rgba) {
  // The pending segments are stroked on a copy, so that the picture itself is
  // stroked in the same pieces whether or not frames are taken from it.
  const std::unique_ptr<cairo_surface_t, Surface> copy(
      cairo_image_surface_create(cairo_image_surface_get_format(surface_.get()), width_, height_));
  Check(cairo_surface_status(copy.get()));
  {
    const std::unique_ptr<cairo_t, Context> cr(cairo_create(copy.get()));
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr.get(), surface_.get(), 0, 0);
    cairo_paint(cr.get());
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
    if (pending_ > 0) {
      cairo_path_t* path = cairo_copy_path(cr_.get());
      cairo_append_path(cr.get(), path);
      cairo_path_destroy(path);
      StrokePending(cr.get());
    }
    Check(cairo_status(cr.get()));
  }
  cairo_surface_flush(copy.get());
  const unsigned char* data = cairo_image_surface_get_data(copy.get());
  const int stride = cairo_image_surface_get_stride(copy.get());
  rgba.resize(std::size_t(width_) * std::size_t(height_) * 4);
  std::uint8_t* out = rgba.data();
  // Once per pixel of every frame (bench: depth 7 antialiased animation of
  // 100 frames): only partly covered pixels need the division.
  for (int y = 0; y < height_; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * std::size_t(stride));
    for (int x = 0; x < width_; ++x, out += 4) {
      const std::uint32_t argb = row[x];
      const std::uint32_t a = opaque_ ? 255 : argb >> 24;
      // Cairo keeps colours premultiplied by alpha.
      auto straight = [a](std::uint32_t c) {
        return std::uint8_t(a == 255 ? c : a == 0 ? 0 : (c * 255 + a / 2) / a);
      };
      out[0] = straight(argb >> 16 & 0xFF);
      out[1] = straight(argb >> 8 & 0xFF);
      out[2] = straight(argb & 0xFF);
      out[3] = std::uint8_t(a);
    }
  }
}

std::vector<std::uint8_t> CairoPicture::EncodePng() {
  Flush();
  cairo_surface_flush(surface_.get());
  std::vector<std::uint8_t> bytes;
  Check(cairo_surface_write_to_png_stream(surface_.get(), AppendBytes, &bytes));
  return bytes;
}

}  // namespace rtl
