// Strokes fitted segments with Cairo into the coverage mask (one byte a pixel)
// of some rows of a picture small enough for every thread to hold a mask of
// its size, spreading whole strokes over the threads: each thread strokes on
// a scratch mask of its own, and the strokes are laid on the picture in the
// order of the pass, as Cairo lays each stroke over the ones before. The mask
// is therefore the one a single thread strokes, however many draw.
// Large pictures are cut into bands of rows instead (CairoBands).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/CairoLines.h"
#include "runtime/CairoStroking.h"
#include "runtime/PictureStyle.h"

namespace rtl {

class alignas(64) CairoStrokes final : public CairoLines {
 public:
  // How much a thread takes at a time: strokes (a chunk of the pass), and the
  // bytes of strokes it keeps while the strokes before them are still drawn.
  struct Batch {
    int Strokes = 64;
    std::size_t KeptBytes = std::size_t(1) << 20;
  };

  // Rows top .. top + rows of a picture width pixels wide, on threads threads
  // beside the caller's (fewer under a limit on address space, none: the
  // caller draws). Only the style's line width and antialiasing count here.
  CairoStrokes(int width, int top, int rows, const PictureStyle& style, std::size_t threads, Batch batch);
  CairoStrokes(int width, int top, int rows, const PictureStyle& style, std::size_t threads)
      : CairoStrokes(width, top, rows, style, threads, Batch{}) {}
  ~CairoStrokes() override;
  CairoStrokes(const CairoStrokes&) = delete;
  CairoStrokes& operator=(const CairoStrokes&) = delete;

  int Width() const override { return width_; }
  int Top() const override { return top_; }
  int Rows() const override { return rows_; }

  void AddSegment(float x1, float y1, float x2, float y2) override {
    recent_[recentCount_++] = {x1, y1, x2, y2};
    if (recentCount_ == recentLimit_) Gather();
  }
  void CopyCoverage(std::vector<std::uint8_t>& coverage) override;
  void Finish() override;
  const std::uint8_t* Row(int y) const override {
    return coverage_.data() + std::size_t(y - top_) * std::size_t(width_);
  }

 private:
  struct Chunk {
    std::vector<CairoSegment> Segments;
    std::uint64_t Start = 0;  // index in the pass of the first segment, where a stroke starts
  };
  // Pixels x0 .. x1 - 1 of rows y0 .. y1 - 1 of the mask (from Top()).
  struct Box {
    int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    bool Empty() const { return X1 <= X0 || Y1 <= Y0; }
    std::size_t Pixels() const { return std::size_t(X1 - X0) * std::size_t(Y1 - Y0); }
  };
  struct Kept {
    Box Area;
    std::size_t Offset;  // of its rows in the kept bytes
  };
  struct Scratch;

  // Hands the recent segments on to the gathering.
  void Gather();

  void StartThreads(std::size_t threads);
  void StopThreads();
  // Hands the gathered strokes to the threads; all: the unfinished one too.
  void Publish(bool all);
  void WaitForThreads();
  void Work();
  // number: the chunk's in the pass; alone: on the caller's thread, no turns.
  void DrawChunk(Scratch& scratch, const Chunk& chunk, std::uint64_t number, bool alone);
  bool TakeTurn(std::uint64_t number);
  void PassTurn(std::uint64_t number);
  Box PathOf(cairo_t* cr, StrokeRepeats& repeats, const CairoSegment* begin, const CairoSegment* end,
             std::uint64_t index) const;
  Box StrokeOnScratch(Scratch& scratch, const CairoSegment* begin, const CairoSegment* end, std::uint64_t index) const;
  void Keep(Scratch& scratch, const Box& box) const;
  void LayKept(Scratch& scratch);
  void Lay(const std::uint8_t* pixels, std::size_t stride, const Box& box);
  static void ClearScratch(Scratch& scratch, const Box& box);
  void DrawUnfinished(std::vector<std::uint8_t>& coverage) const;

  int width_, top_, rows_;
  double lineWidth_;
  bool antialias_;
  double reach_;  // how far from its line a stroke may touch a pixel
  std::size_t chunkSegments_;
  std::size_t keptBytes_;
  std::vector<std::uint8_t> coverage_;
  Chunk gathering_;
  CairoSegment recent_[RecentSegments];
  std::size_t recentCount_ = 0, recentLimit_;  // at most a chunk
  std::unique_ptr<Scratch> own_;  // the caller's, where no thread started
  bool finished_ = false;

  // Chunks handed out in a ring; a thread takes the next one, strokes it on
  // its scratch and lays it once the chunk before is laid (its turn). A slot
  // is refilled once its chunk is laid.
  std::vector<Chunk> ring_;
  // Lines of their own, apart from what the gathering thread writes at
  // every segment: the threads write these at every chunk.
  alignas(64) std::uint64_t published_ = 0, taken_ = 0, laid_ = 0;
  std::mutex mutex_;
  std::condition_variable work_, progress_;
  bool stop_ = false;
  std::exception_ptr error_;
  std::vector<std::thread> threads_;
};

}  // namespace rtl
