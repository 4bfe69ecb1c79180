#include "runtime/CairoBands.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <system_error>

#include "runtime/Errors.h"

namespace rtl {

namespace {

// Segments handed to the bands at a time; a multiple of SegmentsPerStroke.
constexpr std::size_t ChunkSegments = std::size_t(1) << 14;
// Chunks that bands may lag behind the pass: a figure drawn region by region
// keeps a few bands busy at a time, and the others catch up later (16 MB).
constexpr std::size_t RingChunks = 64;
// Bands per thread, so that a thread whose bands hold little of the figure
// takes another band while the others still draw; thinner bands also give
// Cairo smaller strokes to fill. 16 was quicker than 4 and 32 (same bench).
constexpr int BandsPerThread = 16;
// Segments whose rows a band looks at together before it looks at each: the
// figure is drawn region by region, so most groups lie far from most bands.
// A divisor of SegmentsPerStroke, so that a group ends at most one stroke.
constexpr std::size_t GroupSegments = 64;
static_assert(SegmentsPerStroke % GroupSegments == 0);
// Every band looks at every group: on small pictures of many segments,
// thinner bands would cost more in looking than they save Cairo.
constexpr int MinBandRows = 32;

}  // namespace

struct CairoBands::Band {
  int Top, Rows;
  // Cleared by the thread that draws on it first. A fresh page that Cairo
  // reads before it writes is first mapped to the shared zero page, and
  // remapping it on the write interrupts every thread (16384² antialiased:
  // 14.6 s of system time against 4.8 s).
  std::unique_ptr<std::uint8_t[]> Pixels;
  bool Cleared = false;
  SurfacePtr Surface;
  ContextPtr Cr;
  StrokePen Pen{nullptr};
  std::uint64_t Drawn = 0;  // chunks drawn
  bool Busy = false;        // a worker draws on it
};

CairoBands::CairoBands(int width, int top, int rows, const PictureStyle& style, std::size_t threads, int bandRows)
    : width_(width), top_(top), rows_(rows) {
  const double lineWidth = StrokeWidth(style);
  // Half the line, a pixel's diagonal and a pixel for Cairo's tolerance.
  reach_ = lineWidth / 2 + 2;
  threads = std::max<std::size_t>(1, std::min<std::size_t>(threads, std::size_t(std::max(rows, 1))));
  if (bandRows <= 0) {
    const int bands = int(threads) * (threads > 1 ? BandsPerThread : 1);
    bandRows = std::max(MinBandRows, (rows + bands - 1) / bands);
  }
  for (int at = top; at < top + rows; at += bandRows) {
    auto band = std::make_unique<Band>();
    band->Top = at;
    band->Rows = std::min(bandRows, top + rows - at);
    band->Pixels.reset(new std::uint8_t[std::size_t(MaskStride(width)) * std::size_t(band->Rows)]);
    band->Surface = MaskSurface(band->Pixels.get(), width, band->Rows);
    band->Cr = StrokeContext(band->Surface.get(), at, lineWidth, style.Antialias);
    band->Pen = StrokePen(band->Cr.get());
    bands_.push_back(std::move(band));
  }
  Reserve(gathering_);
  if (threads > 1 && bands_.size() > 1) {
    ring_.resize(RingChunks);
    for (Chunk& chunk : ring_) Reserve(chunk);
  }
  // All that the bands take up front is taken: what is left is Cairo's.
  threads = StrokeThreadsWithin(threads, 0);
  if (threads > 1 && bands_.size() > 1) StartThreads(threads);
  else ring_.clear();
}

// Under a limit on memory or processes, the bands make do with the threads
// that did start, or draw on the caller's thread.
void CairoBands::StartThreads(std::size_t threads) {
  try {
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    if (threads_.size() == 1) StopThreads();
  }
}

void CairoBands::StopThreads() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

CairoBands::~CairoBands() { StopThreads(); }

// Chunks are swapped between the ring and the gathering, so each holds a
// chunk's room from the start and none grows while Cairo draws.
void CairoBands::Reserve(Chunk& chunk) {
  chunk.Segments.reserve(ChunkSegments);
  chunk.Groups.reserve(ChunkSegments / GroupSegments);
}

void CairoBands::AddSegment(float x1, float y1, float x2, float y2) {
  const std::uint64_t index = gathering_.Start + gathering_.Segments.size() + recentCount_;
  // A repeat keeps its place in the pass, where strokes end, but reaches no band.
  if (repeats_.Repeats({x1, y1, x2, y2}, index)) y1 = y2 = HUGE_VALF;
  recent_[recentCount_++] = {x1, y1, x2, y2};
  if (recentCount_ == RecentSegments) Gather();
}

void CairoBands::Gather() {
  Chunk& chunk = gathering_;
  for (std::size_t i = 0; i < recentCount_; ++i) {
    const Segment& s = recent_[i];
    if (chunk.Segments.size() % GroupSegments == 0) chunk.Groups.push_back({HUGE_VALF, -HUGE_VALF});
    if (s.Y1 != HUGE_VALF) {
      Reach& group = chunk.Groups.back();
      group.Top = std::min({group.Top, s.Y1, s.Y2});
      group.Bottom = std::max({group.Bottom, s.Y1, s.Y2});
    }
    chunk.Segments.push_back(s);
    if (chunk.Segments.size() == ChunkSegments) Publish();
  }
  recentCount_ = 0;
}

void CairoBands::CopyCoverage(std::vector<std::uint8_t>& coverage) {
  coverage.resize(std::size_t(width_) * std::size_t(rows_));
  Gather();
  Publish();
  WaitForBands();
  for (auto& band : bands_) CopyBand(*band, coverage.data());
}

void CairoBands::Finish() {
  if (finished_) return;
  Gather();
  Publish();
  WaitForBands();
  for (auto& band : bands_) FinishBand(*band);
  finished_ = true;
}

const std::uint8_t* CairoBands::Row(int y) const {
  const Band& band = *bands_[std::size_t((y - top_) / bands_.front()->Rows)];
  const unsigned char* data = cairo_image_surface_get_data(band.Surface.get());
  return data + std::size_t(y - band.Top) * std::size_t(cairo_image_surface_get_stride(band.Surface.get()));
}

void CairoBands::Publish() {
  Chunk& chunk = gathering_;
  const std::uint64_t next = chunk.Start + chunk.Segments.size();
  if (chunk.Segments.empty()) return;
  if (threads_.empty()) {
    for (auto& band : bands_) DrawChunk(*band, chunk);
  } else {
    std::unique_lock<std::mutex> lock(mutex_);
    // The slot is free once the band furthest behind has drawn its chunk.
    progress_.wait(lock, [this] {
      std::uint64_t behind = published_;
      for (const auto& band : bands_) behind = std::min(behind, band->Drawn);
      return error_ || published_ - behind < ring_.size();
    });
    if (error_) std::rethrow_exception(error_);
    Chunk& slot = ring_[published_ % ring_.size()];
    slot.Segments.swap(chunk.Segments);
    slot.Groups.swap(chunk.Groups);
    slot.Start = chunk.Start;
    ++published_;
    lock.unlock();
    work_.notify_all();
  }
  chunk.Segments.clear();
  chunk.Groups.clear();
  chunk.Start = next;
}

void CairoBands::WaitForBands() {
  if (threads_.empty()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  progress_.wait(lock, [this] {
    return error_ || std::all_of(bands_.begin(), bands_.end(),
                                 [this](const auto& band) { return band->Drawn == published_ && !band->Busy; });
  });
  if (error_) std::rethrow_exception(error_);
}

// The band furthest behind that has a chunk to draw and no worker, or none.
CairoBands::Band* CairoBands::NextBand() {
  Band* next = nullptr;
  for (auto& band : bands_)
    if (!band->Busy && band->Drawn < published_ && (!next || band->Drawn < next->Drawn)) next = band.get();
  return next;
}

void CairoBands::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Band* band = nullptr;
    work_.wait(lock, [&] { return stop_ || (band = NextBand()) != nullptr; });
    if (stop_) return;
    band->Busy = true;
    const Chunk& chunk = ring_[band->Drawn % ring_.size()];
    lock.unlock();
    std::exception_ptr error;
    try {
      DrawChunk(*band, chunk);
    } catch (...) {  // handed to the gathering thread
      error = std::current_exception();
    }
    lock.lock();
    if (error && !error_) error_ = error;
    band->Busy = false;
    ++band->Drawn;
    progress_.notify_all();
  }
}

void CairoBands::FinishBand(Band& band) const {
  Clear(band);
  band.Pen.Stroke();
  CheckCairo(cairo_status(band.Cr.get()));
  cairo_surface_flush(band.Surface.get());
}

// The band as it stands, and its unfinished stroke on a copy only.
void CairoBands::CopyBand(Band& band, std::uint8_t* coverage) const {
  Clear(band);
  cairo_t* cr = band.Cr.get();
  const SurfacePtr copy(cairo_image_surface_create(CAIRO_FORMAT_A8, width_, band.Rows));
  CheckCairo(cairo_surface_status(copy.get()));
  const ContextPtr out =
      StrokeContext(copy.get(), band.Top, cairo_get_line_width(cr), cairo_get_antialias(cr) != CAIRO_ANTIALIAS_NONE);
  cairo_save(out.get());
  cairo_identity_matrix(out.get());
  cairo_set_operator(out.get(), CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(out.get(), band.Surface.get(), 0, 0);
  cairo_paint(out.get());
  cairo_restore(out.get());
  if (band.Pen.Pending()) {
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_append_path(out.get(), path);
    cairo_path_destroy(path);
    cairo_stroke(out.get());
  }
  CheckCairo(cairo_status(out.get()));
  cairo_surface_flush(copy.get());
  const unsigned char* data = cairo_image_surface_get_data(copy.get());
  const int stride = cairo_image_surface_get_stride(copy.get());
  for (int y = 0; y < band.Rows; ++y)
    std::memcpy(coverage + std::size_t(band.Top - top_ + y) * std::size_t(width_),
                data + std::size_t(y) * std::size_t(stride), std::size_t(width_));
}

// Performance-critical: every band looks at every group (bench: the 16384
// antialiased row of the picture bench; looking at every segment, this was an
// eighth of the profile).
void CairoBands::DrawChunk(Band& band, const Chunk& chunk) const {
  Clear(band);
  // A pixel (c, r) covers the unit square from (c, r): lines run through centres.
  const float low = float(band.Top - reach_), high = float(band.Top + band.Rows - 1 + reach_);
  const Segment* segments = chunk.Segments.data();
  for (std::size_t g = 0; g < chunk.Groups.size(); ++g) {
    const std::size_t begin = g * GroupSegments, end = std::min(begin + GroupSegments, chunk.Segments.size());
    const std::uint64_t index = chunk.Start + begin;
    if (chunk.Groups[g].Bottom >= low && chunk.Groups[g].Top <= high) {
      DrawGroup(band, segments + begin, segments + end, index, low, high);
    } else if ((index + (end - begin)) / SegmentsPerStroke > index / SegmentsPerStroke) {
      band.Pen.Stroke();  // a stroke ends within the group
    }
  }
  CheckCairo(cairo_status(band.Cr.get()));
}

// The segments from index on that reach rows low .. high.
void CairoBands::DrawGroup(Band& band, const Segment* begin, const Segment* end, std::uint64_t index, float low,
                           float high) const {
  for (const Segment* s = begin; s != end; ++s) {
    const float top = std::min(s->Y1, s->Y2), bottom = std::max(s->Y1, s->Y2);
    if (bottom >= low && top <= high) band.Pen.Add(*s);
    if (++index % SegmentsPerStroke == 0) band.Pen.Stroke();
  }
}

void CairoBands::Clear(Band& band) {
  if (band.Cleared) return;
  std::memset(band.Pixels.get(), 0, std::size_t(cairo_image_surface_get_stride(band.Surface.get())) * std::size_t(band.Rows));
  cairo_surface_mark_dirty(band.Surface.get());
  band.Cleared = true;
}

}  // namespace rtl
