// What every way of stroking the renderer's lines with Cairo shares: the
// segment as the fit gives it, Cairo's errors as the program's, the context
// a mask is stroked on, the path a stroke gathers and the segments a stroke
// already holds. Where the mask lives and who strokes it is elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/PictureStyle.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace rtl {

// Segments per stroke: Cairo strokes a path as one shape, so a bounded path
// keeps each stroke cheap while lines that cross within it still join cleanly.
// 256 keeps the pixels of the one-thread picture, where segments that
// overlap within a stroke are filled once and across strokes twice. Every
// way of cutting the picture ends strokes at the same places of the pass.
constexpr std::uint64_t SegmentsPerStroke = 256;

struct CairoSegment {
  float X1, Y1, X2, Y2;
};

// Segments the pass adds are kept this many at a time in a few pages that
// stay in the processor's cache, then copied on at once: the drawing pass
// stalls on each store that misses the cache, a copy of many does not (400²,
// depth 10: the pass alone 0.9 s, storing each segment into a ring of chunks
// 4.1 s). Whole strokes.
constexpr std::size_t RecentSegments = 512;
static_assert(RecentSegments % SegmentsPerStroke == 0);

// Throws std::bad_alloc for Cairo's out of memory, else
// Exception "描画エラー: <Cairo's message>", unless status is success.
void CheckCairo(int status);

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const;
};
struct ContextDeleter {
  void operator()(cairo_t* cr) const;
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

// The threads that may stroke in the address space left, at most threads,
// each with ownBytes of its own beside what a stroke takes; at least one.
std::size_t StrokeThreadsWithin(std::size_t threads, std::size_t ownBytes);

// The line width a style strokes with: aliased, a stroke sets the pixels
// whose centres it covers, and thinner than a pixel it would break into dots.
double StrokeWidth(const PictureStyle& style);

// A one-byte mask of rows pixels of width, over pixels (stride: Cairo's).
SurfacePtr MaskSurface(std::uint8_t* pixels, int width, int rows);
int MaskStride(int width);

// A context on surface that draws rows from top on and strokes as style says.
ContextPtr StrokeContext(cairo_surface_t* surface, int top, double lineWidth, bool antialias);

// The path of one stroke on a context: a segment that goes on from the end
// of the one before continues its line, any other starts anew.
class StrokePen {
 public:
  explicit StrokePen(cairo_t* cr) : cr_(cr) {}
  void Add(const CairoSegment& s);
  bool Pending() const { return pending_ > 0; }
  // Strokes the path gathered, if any.
  void Stroke();

 private:
  cairo_t* cr_;
  std::uint32_t pending_ = 0;  // segments in the path not yet stroked
  float lastX_ = 0, lastY_ = 0;
};

// The segments of the stroke being gathered, by their ends: a stroke is
// filled as one shape, so a segment it already holds, either way round, adds
// nothing to it and need not be handed to Cairo again.
class StrokeRepeats {
 public:
  StrokeRepeats();
  // Whether segment index of the pass repeats one its stroke held before;
  // remembers it otherwise.
  bool Repeats(const CairoSegment& segment, std::uint64_t index);

 private:
  struct Seen {
    std::uint64_t Stroke = UINT64_MAX;  // the entry is of this stroke only
    CairoSegment Ends{};
  };
  std::vector<Seen> seen_;
};

}  // namespace rtl
