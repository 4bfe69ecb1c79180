#include "runtime/CairoLines.h"

#include "runtime/CairoBands.h"
#include "runtime/CairoStrokes.h"

namespace rtl {

namespace {

// Up to this many pixels every thread strokes on a scratch mask of the
// picture's rows, taking whole strokes: a small picture has too few bands of
// rows for the threads to share (400², default figure, depth 12: about 2.3
// of 15 cores in bands). Larger ones are cut into bands, enough for all.
constexpr std::size_t MaxStrokePixels = std::size_t(1024) * 1024;

}  // namespace

std::unique_ptr<CairoLines> MakeCairoLines(int width, int top, int rows, const PictureStyle& style,
                                           std::size_t threads) {
  if (threads > 1 && std::size_t(width) * std::size_t(rows) <= MaxStrokePixels)
    return std::make_unique<CairoStrokes>(width, top, rows, style, threads);
  return std::make_unique<CairoBands>(width, top, rows, style, threads);
}

}  // namespace rtl
