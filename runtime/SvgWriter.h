// Builds an SVG document from the segments of one drawing pass, given in fitted
// canvas coordinates before rounding. Knows no files and no L-systems.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/Color.h"
#include "runtime/PictureStyle.h"

namespace rtl {

class SvgWriter {
 public:
  static constexpr std::uint64_t DefaultMaxSegments = 2'000'000;

  // The viewBox is the canvas, width × height user units on style's ground
  // (none when it is transparent), lines of style's width in user units; frame
  // adds the black one-pixel border of the bitmap canvas. Viewers smooth the
  // lines themselves, so style's antialiasing changes nothing here.
  SvgWriter(int width, int height, bool frame, TColor lineColor, std::uint64_t maxSegments = DefaultMaxSegments,
            const PictureStyle& style = {});

  // Coordinates are pixel columns and rows as the fit computes them. A segment
  // that starts exactly where the previous one ended continues its polyline.
  // Throws Exception "線分が SVG の上限 <max> 本を超えています" for the segment
  // after the maximum; the document is then of no use.
  void AddSegment(double x1, double y1, double x2, double y2);

  std::uint64_t Segments() const { return segments_; }

  // Closes the document and hands it over; the writer is empty afterwards.
  std::string Finish();

 private:
  void AppendPoint(double x, double y);

  std::uint64_t maxSegments_;
  std::uint64_t segments_ = 0;
  bool open_ = false;  // a polyline element is open
  double lastX_ = 0, lastY_ = 0;
  std::string text_;
};

}  // namespace rtl
