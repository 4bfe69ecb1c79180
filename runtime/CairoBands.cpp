#include "runtime/CairoBands.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <system_error>

#include "runtime/AddressSpace.h"
#include "runtime/Errors.h"

namespace rtl {

namespace {

// Segments per stroke: Cairo strokes a path as one shape, so a bounded path
// keeps each stroke cheap while lines that cross within it still join cleanly.
// 256 keeps the pixels of the one-thread picture, where segments that
// overlap within a stroke are filled once and across strokes twice.
constexpr std::uint64_t SegmentsPerStroke = 256;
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

// Cairo 1.16 cannot report running out of memory while its scan converter
// takes in a stroke's edges: it jumps back through a jmp_buf it has not set
// yet, and the process crashes. Under a limit on address space (ulimit -v),
// workers therefore stroke only where this much is left for each, beside its
// stack and arena: more than a stroke of SegmentsPerStroke segments takes.
// Without room for two, the caller strokes alone, as it did on one thread.
constexpr std::size_t StrokeBytes = std::size_t(16) << 20;
// What the rest of the program may still take meanwhile (the Draw's pass).
constexpr std::size_t MarginBytes = std::size_t(32) << 20;

// The threads that may stroke in the address space left, at most threads.
std::size_t ThreadsWithin(std::size_t threads) {
  return std::min(threads, std::max<std::size_t>(ThreadsWithRoom(MarginBytes, StrokeBytes), 1));
}

// Out of memory reads as it does everywhere else.
void Check(cairo_status_t status) {
  if (status == CAIRO_STATUS_NO_MEMORY) throw std::bad_alloc();
  if (status != CAIRO_STATUS_SUCCESS) throw Exception(std::string("描画エラー: ") + cairo_status_to_string(status));
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

// A context on surface that draws rows from top on and strokes as style says.
// Aliased, a stroke sets the pixels whose centres it covers: thinner than a
// pixel it would break into dots, so it is one pixel at least.
ContextPtr StrokeContext(cairo_surface_t* surface, int top, double lineWidth, bool antialias) {
  ContextPtr cr(cairo_create(surface));
  Check(cairo_status(cr.get()));
  cairo_translate(cr.get(), 0, -top);
  cairo_set_antialias(cr.get(), antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
  cairo_set_line_width(cr.get(), lineWidth);
  // Round caps let a segment of length 0 show as a dot.
  cairo_set_line_cap(cr.get(), CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr.get(), CAIRO_LINE_JOIN_ROUND);
  return cr;
}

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
  std::uint32_t Pending = 0;  // segments in the path not yet stroked
  float LastX = 0, LastY = 0;
  std::uint64_t Drawn = 0;  // chunks drawn
  bool Busy = false;        // a worker draws on it
};

CairoBands::CairoBands(int width, int top, int rows, const PictureStyle& style, std::size_t threads, int bandRows)
    : width_(width), top_(top), rows_(rows) {
  const double lineWidth = style.Antialias ? style.LineWidth : std::max(style.LineWidth, 1.0);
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
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
    band->Pixels.reset(new std::uint8_t[std::size_t(stride) * std::size_t(band->Rows)]);
    band->Surface.reset(
        cairo_image_surface_create_for_data(band->Pixels.get(), CAIRO_FORMAT_A8, width, band->Rows, stride));
    Check(cairo_surface_status(band->Surface.get()));
    band->Cr = StrokeContext(band->Surface.get(), at, lineWidth, style.Antialias);
    bands_.push_back(std::move(band));
  }
  Reserve(gathering_);
  // Four places a segment of a stroke: a free one is found at once.
  seen_.resize(4 * SegmentsPerStroke);
  if (threads > 1 && bands_.size() > 1) {
    ring_.resize(RingChunks);
    for (Chunk& chunk : ring_) Reserve(chunk);
  }
  // All that the bands take up front is taken: what is left is Cairo's.
  threads = ThreadsWithin(threads);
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

// A stroke is filled as one shape, so a segment it already holds, either way
// round, adds nothing to it: the default figure draws more than half its
// segments twice within a stroke (16384² at depth 10: 0.73 of the CPU time).
// The segment after a repeat then starts a path of its own, round caps in
// place of a round join: the same shape within Cairo's tolerance (1754 of
// 805 million channels of that picture moved, by up to 38 levels).
bool CairoBands::Repeats(const Segment& s, std::uint64_t index) {
  const bool forward = s.X1 < s.X2 || (s.X1 == s.X2 && s.Y1 <= s.Y2);
  const Segment ends = forward ? s : Segment{s.X2, s.Y2, s.X1, s.Y1};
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

void CairoBands::AddSegment(float x1, float y1, float x2, float y2) {
  Chunk& chunk = gathering_;
  // A repeat keeps its place in the pass, where strokes end, but reaches no band.
  if (Repeats({x1, y1, x2, y2}, chunk.Start + chunk.Segments.size())) y1 = y2 = HUGE_VALF;
  if (chunk.Segments.size() % GroupSegments == 0) chunk.Groups.push_back({HUGE_VALF, -HUGE_VALF});
  if (y1 != HUGE_VALF) {
    Reach& group = chunk.Groups.back();
    group.Top = std::min({group.Top, y1, y2});
    group.Bottom = std::max({group.Bottom, y1, y2});
  }
  chunk.Segments.push_back({x1, y1, x2, y2});
  if (chunk.Segments.size() == ChunkSegments) Publish();
}

void CairoBands::CopyCoverage(std::vector<std::uint8_t>& coverage) {
  coverage.resize(std::size_t(width_) * std::size_t(rows_));
  Publish();
  WaitForBands();
  for (auto& band : bands_) CopyBand(*band, coverage.data());
}

void CairoBands::Finish() {
  if (finished_) return;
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
  if (band.Pending > 0) cairo_stroke(band.Cr.get());
  band.Pending = 0;
  Check(cairo_status(band.Cr.get()));
  cairo_surface_flush(band.Surface.get());
}

// The band as it stands, and its unfinished stroke on a copy only.
void CairoBands::CopyBand(Band& band, std::uint8_t* coverage) const {
  Clear(band);
  cairo_t* cr = band.Cr.get();
  const SurfacePtr copy(cairo_image_surface_create(CAIRO_FORMAT_A8, width_, band.Rows));
  Check(cairo_surface_status(copy.get()));
  const ContextPtr out =
      StrokeContext(copy.get(), band.Top, cairo_get_line_width(cr), cairo_get_antialias(cr) != CAIRO_ANTIALIAS_NONE);
  cairo_save(out.get());
  cairo_identity_matrix(out.get());
  cairo_set_operator(out.get(), CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(out.get(), band.Surface.get(), 0, 0);
  cairo_paint(out.get());
  cairo_restore(out.get());
  if (band.Pending > 0) {
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_append_path(out.get(), path);
    cairo_path_destroy(path);
    cairo_stroke(out.get());
  }
  Check(cairo_status(out.get()));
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
    } else if ((index + (end - begin)) / SegmentsPerStroke > index / SegmentsPerStroke && band.Pending > 0) {
      // A stroke ends within the group.
      cairo_stroke(band.Cr.get());
      band.Pending = 0;
    }
  }
  Check(cairo_status(band.Cr.get()));
}

// The segments from index on that reach rows low .. high.
void CairoBands::DrawGroup(Band& band, const Segment* begin, const Segment* end, std::uint64_t index, float low,
                           float high) const {
  cairo_t* cr = band.Cr.get();
  for (const Segment* s = begin; s != end; ++s) {
    const float top = std::min(s->Y1, s->Y2), bottom = std::max(s->Y1, s->Y2);
    if (bottom >= low && top <= high) {
      if (band.Pending == 0 || s->X1 != band.LastX || s->Y1 != band.LastY) cairo_move_to(cr, s->X1 + 0.5, s->Y1 + 0.5);
      cairo_line_to(cr, s->X2 + 0.5, s->Y2 + 0.5);
      band.LastX = s->X2;
      band.LastY = s->Y2;
      ++band.Pending;
    }
    if (++index % SegmentsPerStroke == 0 && band.Pending > 0) {
      cairo_stroke(cr);
      band.Pending = 0;
    }
  }
}

void CairoBands::Clear(Band& band) {
  if (band.Cleared) return;
  std::memset(band.Pixels.get(), 0, std::size_t(cairo_image_surface_get_stride(band.Surface.get())) * std::size_t(band.Rows));
  cairo_surface_mark_dirty(band.Surface.get());
  band.Cleared = true;
}

}  // namespace rtl
