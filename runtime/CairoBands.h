// Strokes fitted segments with Cairo into a coverage mask (one byte a pixel)
// of some rows of a picture, cut into horizontal bands that threads draw at
// once, each band only the segments that reach it. Colours, frames and
// encoding are CairoPicture's.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/CairoLines.h"
#include "runtime/CairoStroking.h"
#include "runtime/PictureStyle.h"

namespace rtl {

class CairoBands final : public CairoLines {
 public:
  // Rows top .. top + rows of a picture width pixels wide, drawn by threads
  // threads in bands of bandRows rows (0: chosen from the threads). Only the
  // style's line width and antialiasing count here. Under a limit on address
  // space, fewer threads where the room left is short for them all. Throws
  // std::bad_alloc, or
  // Exception "描画エラー: <Cairo's message>"; so may every call below.
  CairoBands(int width, int top, int rows, const PictureStyle& style, std::size_t threads, int bandRows = 0);
  ~CairoBands() override;
  CairoBands(const CairoBands&) = delete;
  CairoBands& operator=(const CairoBands&) = delete;

  int Width() const override { return width_; }
  int Top() const override { return top_; }
  int Rows() const override { return rows_; }

  // Every SegmentsPerStroke segments of the whole pass are one stroke in
  // every band, so that the mask is the same however the rows are cut.
  void AddSegment(float x1, float y1, float x2, float y2) override;
  void CopyCoverage(std::vector<std::uint8_t>& coverage) override;
  void Finish() override;
  const std::uint8_t* Row(int y) const override;

 private:
  using Segment = CairoSegment;
  // The rows a run of consecutive segments spans, from its highest end to its lowest.
  struct Reach {
    float Top, Bottom;
  };
  struct Chunk {
    std::vector<Segment> Segments;
    // Of every GroupSegments segments from the first, so that a band passes
    // over the groups that do not reach it.
    std::vector<Reach> Groups;
    std::uint64_t Start = 0;  // index in the pass of the first segment
  };
  struct Band;

  static void Reserve(Chunk& chunk);
  void StartThreads(std::size_t threads);
  void StopThreads();
  // Hands the gathered segments to the bands.
  void Publish();
  // Waits until every band has drawn every chunk.
  void WaitForBands();
  Band* NextBand();
  void Work();
  void DrawChunk(Band& band, const Chunk& chunk) const;
  void DrawGroup(Band& band, const Segment* begin, const Segment* end, std::uint64_t index, float low,
                 float high) const;
  static void Clear(Band& band);
  void FinishBand(Band& band) const;
  void CopyBand(Band& band, std::uint8_t* coverage) const;

  int width_, top_, rows_;
  double reach_;  // how far from its line a stroke may touch a pixel's centre
  std::vector<std::unique_ptr<Band>> bands_;
  // The segments added last, then gathered into a chunk.
  Segment recent_[RecentSegments];
  std::size_t recentCount_ = 0;
  void Gather();
  Chunk gathering_;
  StrokeRepeats repeats_;
  bool finished_ = false;

  // The chunks handed out, in a ring: each band draws them in order at its
  // own pace, and a slot is refilled once every band has drawn it. On one
  // thread the caller draws each chunk at once.
  std::vector<Chunk> ring_;
  std::uint64_t published_ = 0;
  std::mutex mutex_;
  std::condition_variable work_, progress_;
  bool stop_ = false;
  std::exception_ptr error_;
  std::vector<std::thread> threads_;
};

}  // namespace rtl
