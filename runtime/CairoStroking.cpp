#include "runtime/CairoStroking.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "runtime/AddressSpace.h"
#include "runtime/Errors.h"

namespace rtl {

namespace {

// Cairo 1.16 cannot report running out of memory while its scan converter
// takes in a stroke's edges: it jumps back through a jmp_buf it has not set
// yet, and the process crashes. Under a limit on address space (ulimit -v),
// workers therefore stroke only where this much is left for each, beside its
// stack and arena: more than a stroke of SegmentsPerStroke segments takes.
// Without room for two, the caller strokes alone, as it did on one thread.
constexpr std::size_t StrokeBytes = std::size_t(16) << 20;
// What the rest of the program may still take meanwhile (the Draw's pass).
constexpr std::size_t MarginBytes = std::size_t(32) << 20;

}  // namespace

std::size_t StrokeThreadsWithin(std::size_t threads, std::size_t ownBytes) {
  return std::min(threads, std::max<std::size_t>(ThreadsWithRoom(MarginBytes, StrokeBytes + ownBytes), 1));
}

// Out of memory reads as it does everywhere else.
void CheckCairo(int status) {
  if (status == CAIRO_STATUS_NO_MEMORY) throw std::bad_alloc();
  if (status != CAIRO_STATUS_SUCCESS)
    throw Exception(std::string("描画エラー: ") + cairo_status_to_string(cairo_status_t(status)));
}

void SurfaceDeleter::operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
void ContextDeleter::operator()(cairo_t* cr) const { cairo_destroy(cr); }

double StrokeWidth(const PictureStyle& style) {
  return style.Antialias ? style.LineWidth : std::max(style.LineWidth, 1.0);
}

int MaskStride(int width) { return cairo_format_stride_for_width(CAIRO_FORMAT_A8, width); }

SurfacePtr MaskSurface(std::uint8_t* pixels, int width, int rows) {
  SurfacePtr surface(cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_A8, width, rows, MaskStride(width)));
  CheckCairo(cairo_surface_status(surface.get()));
  return surface;
}

ContextPtr StrokeContext(cairo_surface_t* surface, int top, double lineWidth, bool antialias) {
  ContextPtr cr(cairo_create(surface));
  CheckCairo(cairo_status(cr.get()));
  cairo_translate(cr.get(), 0, -top);
  cairo_set_antialias(cr.get(), antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
  cairo_set_line_width(cr.get(), lineWidth);
  // Round caps let a segment of length 0 show as a dot.
  cairo_set_line_cap(cr.get(), CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr.get(), CAIRO_LINE_JOIN_ROUND);
  return cr;
}

void StrokePen::Add(const CairoSegment& s) {
  // A pixel (c, r) covers the unit square from (c, r): lines run through centres.
  if (pending_ == 0 || s.X1 != lastX_ || s.Y1 != lastY_) cairo_move_to(cr_, s.X1 + 0.5, s.Y1 + 0.5);
  cairo_line_to(cr_, s.X2 + 0.5, s.Y2 + 0.5);
  lastX_ = s.X2;
  lastY_ = s.Y2;
  ++pending_;
}

void StrokePen::Stroke() {
  if (pending_ > 0) cairo_stroke(cr_);
  pending_ = 0;
}

// Four places a segment of a stroke: a free one is found at once.
StrokeRepeats::StrokeRepeats() : seen_(4 * SegmentsPerStroke) {}

// The default figure draws more than half its segments twice within a stroke
// (16384² at depth 10: 0.73 of the CPU time). The segment after a repeat then
// starts a path of its own, round caps in place of a round join: the same
// shape within Cairo's tolerance (1754 of 805 million channels of that
// picture moved, by up to 38 levels).
bool StrokeRepeats::Repeats(const CairoSegment& s, std::uint64_t index) {
  const bool forward = s.X1 < s.X2 || (s.X1 == s.X2 && s.Y1 <= s.Y2);
  const CairoSegment ends = forward ? s : CairoSegment{s.X2, s.Y2, s.X1, s.Y1};
  std::uint32_t bits[4];
  std::memcpy(bits, &ends, sizeof bits);
  std::uint64_t hash = 0;
  for (std::uint32_t b : bits) hash = (hash ^ b) * 0x9E3779B97F4A7C15ull;
  const std::uint64_t stroke = index / SegmentsPerStroke;
  const std::size_t mask = seen_.size() - 1;
  for (std::size_t at = std::size_t(hash >> 40) & mask;; at = (at + 1) & mask) {
    Seen& entry = seen_[at];
    if (entry.Stroke != stroke) {
      entry = {stroke, ends};
      return false;
    }
    if (entry.Ends.X1 == ends.X1 && entry.Ends.Y1 == ends.Y1 && entry.Ends.X2 == ends.X2 && entry.Ends.Y2 == ends.Y2)
      return true;
  }
}

}  // namespace rtl
