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

#include "runtime/PictureStyle.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace rtl {

class CairoBands {
 public:
  // Rows top .. top + rows of a picture width pixels wide, drawn by threads
  // threads in bands of bandRows rows (0: chosen from the threads). Only the
  // style's line width and antialiasing count here. Throws std::bad_alloc, or
  // Exception "描画エラー: <Cairo's message>"; so may every call below.
  CairoBands(int width, int top, int rows, const PictureStyle& style, std::size_t threads, int bandRows = 0);
  ~CairoBands();
  CairoBands(const CairoBands&) = delete;
  CairoBands& operator=(const CairoBands&) = delete;

  int Width() const { return width_; }
  int Top() const { return top_; }
  int Rows() const { return rows_; }

  // Pixel columns and rows as the fit computes them, like SvgWriter's. Every
  // SegmentsPerStroke segments of the whole pass are one stroke in every band,
  // so that the mask is the same however the rows are cut into bands.
  void AddSegment(float x1, float y1, float x2, float y2);

  // The mask so far with the unfinished stroke drawn on a copy, so that the
  // strokes stay the same whether or not copies are taken: rows top-down,
  // Width() bytes each.
  void CopyCoverage(std::vector<std::uint8_t>& coverage);

  // Strokes what is left; no segments afterwards.
  void Finish();
  // A row of the finished mask, y from Top() on.
  const std::uint8_t* Row(int y) const;

 private:
  struct Segment {
    float X1, Y1, X2, Y2;
  };
  enum class Job { Segments, Finish, Copy };
  struct Band;

  void StartThreads(std::size_t threads);
  void StopThreads();
  void Run(Job job);
  void WaitForBands();
  void Work();
  void DoJob(Band& band, Job job);
  void DrawChunk(Band& band);

  int width_, top_, rows_;
  double reach_;  // how far from its line a stroke may touch a pixel's centre
  std::vector<std::unique_ptr<Band>> bands_;
  std::vector<Segment> chunk_;    // being gathered
  std::vector<Segment> working_;  // being drawn
  std::uint64_t chunkStart_ = 0, workingStart_ = 0;  // their first segments' indices in the pass
  bool finished_ = false;
  std::uint8_t* copyTo_ = nullptr;  // the caller's buffer of a Copy job

  // The workers take bands of the current job until none is left.
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::uint64_t generation_ = 0;
  Job job_ = Job::Segments;
  std::size_t nextBand_ = 0, bandsLeft_ = 0;
  bool stop_ = false;
  std::exception_ptr error_;
  std::vector<std::thread> threads_;
};

}  // namespace rtl
