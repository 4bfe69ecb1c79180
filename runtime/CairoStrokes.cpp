#include "runtime/CairoStrokes.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>

namespace rtl {

namespace {

// Chunks that may wait in the ring for a thread: enough for every thread to
// hold one and the pass to gather on meanwhile.
constexpr std::size_t RingChunks = 64;

// A stroke of coverage a laid over coverage d, as Cairo 1.16 lays an opaque
// stroke on a one-byte mask (checked against it for every pair of values):
// d goes to full by a, rounded as Cairo rounds.
std::uint8_t Over(std::uint8_t a, std::uint8_t d) {
  const unsigned t = unsigned(d) * unsigned(255 - a) + 0x7f;
  return std::uint8_t(a + (((t >> 8) + t) >> 8));
}

int ClampTo(double value, int limit) { return int(std::clamp(value, 0.0, double(limit))); }

}  // namespace

// A thread's own mask of the picture's rows, clear but where a stroke is
// being taken from it, and the strokes it keeps until its turn.
struct CairoStrokes::Scratch {
  Scratch(int width, int rows, int top, double lineWidth, bool antialias)
      : Stride(std::size_t(MaskStride(width))),
        // Written at once: pages that Cairo read first would be mapped twice.
        Pixels(new std::uint8_t[Stride * std::size_t(rows)]()),
        Surface(MaskSurface(Pixels.get(), width, rows)),
        Cr(StrokeContext(Surface.get(), top, lineWidth, antialias)) {}
  std::size_t Stride;
  std::unique_ptr<std::uint8_t[]> Pixels;
  SurfacePtr Surface;
  ContextPtr Cr;
  StrokeRepeats Repeats;
  std::vector<std::uint8_t> KeptBytes;
  std::vector<Kept> KeptBoxes;
};

CairoStrokes::CairoStrokes(int width, int top, int rows, const PictureStyle& style, std::size_t threads,
                           Batch batch)
    : width_(width),
      top_(top),
      rows_(rows),
      lineWidth_(StrokeWidth(style)),
      antialias_(style.Antialias),
      // Half the line, a pixel's diagonal and a pixel for Cairo's tolerance.
      reach_(lineWidth_ / 2 + 2),
      chunkSegments_(std::size_t(std::max(batch.Strokes, 1)) * SegmentsPerStroke),
      keptBytes_(batch.KeptBytes),
      coverage_(std::size_t(width) * std::size_t(rows)),
      recentLimit_(std::min(RecentSegments, chunkSegments_)) {
  gathering_.Segments.reserve(chunkSegments_);
  const std::size_t scratchBytes = std::size_t(MaskStride(width)) * std::size_t(rows);
  threads = StrokeThreadsWithin(threads, scratchBytes + keptBytes_);
  if (threads > 1) {
    ring_.resize(RingChunks);
    for (Chunk& chunk : ring_) chunk.Segments.reserve(chunkSegments_);
    StartThreads(threads);
  }
  if (threads_.empty()) {
    ring_.clear();
    own_ = std::make_unique<Scratch>(width_, rows_, top_, lineWidth_, antialias_);
  }
}

CairoStrokes::~CairoStrokes() { StopThreads(); }

// Under a limit on processes, the threads that did start draw alone.
void CairoStrokes::StartThreads(std::size_t threads) {
  try {
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
  }
}

void CairoStrokes::StopThreads() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  work_.notify_all();
  progress_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

void CairoStrokes::Gather() {
  gathering_.Segments.insert(gathering_.Segments.end(), recent_, recent_ + recentCount_);
  recentCount_ = 0;
  if (gathering_.Segments.size() >= chunkSegments_) Publish(false);
}

void CairoStrokes::CopyCoverage(std::vector<std::uint8_t>& coverage) {
  Gather();
  Publish(false);
  WaitForThreads();
  coverage = coverage_;
  if (!gathering_.Segments.empty()) DrawUnfinished(coverage);
}

void CairoStrokes::Finish() {
  if (finished_) return;
  Gather();
  Publish(true);
  WaitForThreads();
  finished_ = true;
}

// Chunks start where strokes do, so that each stroke is one thread's.
void CairoStrokes::Publish(bool all) {
  Chunk& chunk = gathering_;
  const std::size_t size = chunk.Segments.size();
  const std::size_t whole = all ? size : size - size % SegmentsPerStroke;
  if (whole == 0) return;
  const std::vector<CairoSegment> rest(chunk.Segments.begin() + std::ptrdiff_t(whole), chunk.Segments.end());
  chunk.Segments.resize(whole);
  const std::uint64_t next = chunk.Start + whole;
  if (threads_.empty()) {
    DrawChunk(*own_, chunk, 0, true);
  } else {
    std::unique_lock<std::mutex> lock(mutex_);
    progress_.wait(lock, [this] { return error_ || published_ - laid_ < ring_.size(); });
    if (error_) std::rethrow_exception(error_);
    Chunk& slot = ring_[published_ % ring_.size()];
    slot.Segments.swap(chunk.Segments);
    slot.Start = chunk.Start;
    ++published_;
    lock.unlock();
    work_.notify_one();
  }
  chunk.Segments.assign(rest.begin(), rest.end());
  chunk.Start = next;
}

void CairoStrokes::WaitForThreads() {
  if (threads_.empty()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  progress_.wait(lock, [this] { return error_ || laid_ == published_; });
  if (error_) std::rethrow_exception(error_);
}

// Each thread makes its scratch itself, so that what it writes while it
// strokes lies in memory of its own: beside the drawing pass's, it slowed
// that pass down several times (400², depth 11: 19.8 s against 4.2 s for the
// pass alone).
void CairoStrokes::Work() {
  std::unique_ptr<Scratch> own;
  try {
    own = std::make_unique<Scratch>(width_, rows_, top_, lineWidth_, antialias_);
  } catch (...) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!error_) error_ = std::current_exception();
    progress_.notify_all();
    return;
  }
  Scratch& scratch = *own;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return stop_ || taken_ < published_; });
    if (stop_) return;
    const std::uint64_t number = taken_++;
    const Chunk& chunk = ring_[number % ring_.size()];
    lock.unlock();
    try {
      DrawChunk(scratch, chunk, number, false);
      lock.lock();
    } catch (...) {  // handed to the gathering thread, and every turn ends
      lock.lock();
      if (!error_) error_ = std::current_exception();
      progress_.notify_all();
    }
  }
}

// Each stroke is taken on the scratch and kept, until the strokes kept would
// take more than a batch's bytes; then, in its turn, the thread lays what it
// kept and every stroke after it as it is taken.
void CairoStrokes::DrawChunk(Scratch& scratch, const Chunk& chunk, std::uint64_t number, bool alone) {
  bool turn = alone;  // the caller drawing alone always has it
  scratch.KeptBoxes.clear();
  scratch.KeptBytes.clear();
  const CairoSegment* segments = chunk.Segments.data();
  const std::size_t size = chunk.Segments.size();
  for (std::size_t begin = 0; begin < size; begin += SegmentsPerStroke) {
    const std::size_t end = std::min(size, begin + SegmentsPerStroke);
    const Box box = StrokeOnScratch(scratch, segments + begin, segments + end, chunk.Start + begin);
    if (box.Empty()) continue;
    if (!turn && scratch.KeptBytes.size() + box.Pixels() > keptBytes_) {
      turn = TakeTurn(number);
      if (!turn) return ClearScratch(scratch, box);
      LayKept(scratch);
    }
    if (turn) Lay(scratch.Pixels.get() + std::size_t(box.Y0) * scratch.Stride + std::size_t(box.X0), scratch.Stride, box);
    else Keep(scratch, box);
    ClearScratch(scratch, box);
  }
  if (!turn && !TakeTurn(number)) return;
  LayKept(scratch);
  if (!alone) PassTurn(number);
}

bool CairoStrokes::TakeTurn(std::uint64_t number) {
  std::unique_lock<std::mutex> lock(mutex_);
  progress_.wait(lock, [this, number] { return error_ || stop_ || laid_ == number; });
  return !error_ && !stop_;
}

void CairoStrokes::PassTurn(std::uint64_t number) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    laid_ = number + 1;
  }
  progress_.notify_all();
}

// The segments from index on of one stroke that reach the rows, as a path on
// cr, and the pixels the stroke may touch (empty: no segment reaches them).
CairoStrokes::Box CairoStrokes::PathOf(cairo_t* cr, StrokeRepeats& repeats, const CairoSegment* begin,
                                       const CairoSegment* end, std::uint64_t index) const {
  const float low = float(top_ - reach_), high = float(top_ + rows_ - 1 + reach_);
  StrokePen pen(cr);
  float left = HUGE_VALF, right = -HUGE_VALF, upper = HUGE_VALF, lower = -HUGE_VALF;
  for (const CairoSegment* s = begin; s != end; ++s, ++index) {
    if (repeats.Repeats(*s, index)) continue;
    const float top = std::min(s->Y1, s->Y2), bottom = std::max(s->Y1, s->Y2);
    if (bottom < low || top > high) continue;
    pen.Add(*s);
    left = std::min({left, s->X1, s->X2});
    right = std::max({right, s->X1, s->X2});
    upper = std::min(upper, top);
    lower = std::max(lower, bottom);
  }
  if (!pen.Pending()) return {};
  return {ClampTo(std::floor(left - reach_), width_), ClampTo(std::floor(upper - reach_) - top_, rows_),
          ClampTo(std::ceil(right + reach_) + 1, width_), ClampTo(std::ceil(lower + reach_) + 1 - top_, rows_)};
}

CairoStrokes::Box CairoStrokes::StrokeOnScratch(Scratch& scratch, const CairoSegment* begin, const CairoSegment* end,
                                                std::uint64_t index) const {
  cairo_t* cr = scratch.Cr.get();
  const Box box = PathOf(cr, scratch.Repeats, begin, end, index);
  if (cairo_has_current_point(cr)) cairo_stroke(cr);
  CheckCairo(cairo_status(cr));
  cairo_surface_flush(scratch.Surface.get());
  return box;
}

void CairoStrokes::Keep(Scratch& scratch, const Box& box) const {
  scratch.KeptBoxes.push_back({box, scratch.KeptBytes.size()});
  const std::size_t width = std::size_t(box.X1 - box.X0);
  const std::uint8_t* from = scratch.Pixels.get() + std::size_t(box.Y0) * scratch.Stride + std::size_t(box.X0);
  for (int y = box.Y0; y < box.Y1; ++y, from += scratch.Stride)
    scratch.KeptBytes.insert(scratch.KeptBytes.end(), from, from + width);
}

void CairoStrokes::LayKept(Scratch& scratch) {
  for (const Kept& kept : scratch.KeptBoxes)
    Lay(scratch.KeptBytes.data() + kept.Offset, std::size_t(kept.Area.X1 - kept.Area.X0), kept.Area);
  scratch.KeptBoxes.clear();
  scratch.KeptBytes.clear();
}

// from: the box's first pixel, rows stride apart.
void CairoStrokes::Lay(const std::uint8_t* from, std::size_t stride, const Box& box) {
  const std::size_t width = std::size_t(box.X1 - box.X0);
  for (int y = box.Y0; y < box.Y1; ++y, from += stride) {
    std::uint8_t* to = coverage_.data() + std::size_t(y) * std::size_t(width_) + std::size_t(box.X0);
    for (std::size_t x = 0; x < width; ++x)
      if (from[x] != 0) to[x] = Over(from[x], to[x]);
  }
}

void CairoStrokes::ClearScratch(Scratch& scratch, const Box& box) {
  const std::size_t width = std::size_t(box.X1 - box.X0);
  for (int y = box.Y0; y < box.Y1; ++y)
    std::memset(scratch.Pixels.get() + std::size_t(y) * scratch.Stride + std::size_t(box.X0), 0, width);
  cairo_surface_mark_dirty_rectangle(scratch.Surface.get(), box.X0, box.Y0, box.X1 - box.X0, box.Y1 - box.Y0);
}

// The stroke gathered since the last whole one, laid by Cairo itself on a
// copy of the mask as it would be on the mask.
void CairoStrokes::DrawUnfinished(std::vector<std::uint8_t>& coverage) const {
  const SurfacePtr copy(cairo_image_surface_create(CAIRO_FORMAT_A8, width_, rows_));
  CheckCairo(cairo_surface_status(copy.get()));
  unsigned char* data = cairo_image_surface_get_data(copy.get());
  const std::size_t stride = std::size_t(cairo_image_surface_get_stride(copy.get())), width = std::size_t(width_);
  for (std::size_t y = 0; y < std::size_t(rows_); ++y) std::memcpy(data + y * stride, coverage.data() + y * width, width);
  cairo_surface_mark_dirty(copy.get());
  const ContextPtr cr = StrokeContext(copy.get(), top_, lineWidth_, antialias_);
  StrokeRepeats repeats;
  const std::vector<CairoSegment>& tail = gathering_.Segments;
  if (PathOf(cr.get(), repeats, tail.data(), tail.data() + tail.size(), gathering_.Start).Empty()) return;
  cairo_stroke(cr.get());
  CheckCairo(cairo_status(cr.get()));
  cairo_surface_flush(copy.get());
  for (std::size_t y = 0; y < std::size_t(rows_); ++y) std::memcpy(coverage.data() + y * width, data + y * stride, width);
}

}  // namespace rtl
