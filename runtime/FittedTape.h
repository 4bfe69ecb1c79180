// The fitted segments of one drawing pass, kept in order to be drawn again
// (the frames of an animation): 8 bytes per segment that continues the last
// one. Knows no L-systems and draws nothing itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rtl {

class FittedTape {
 public:
  void AddSegment(float x1, float y1, float x2, float y2);
  std::uint64_t Segments() const { return segments_; }

  // Where a replay stands: the point that ends the next segment.
  struct Cursor {
    std::size_t Point = 2;
  };
  // Calls segment(x1, y1, x2, y2) for the next count segments (fewer at the end).
  template <typename SegmentFn>
  void Replay(Cursor& cursor, std::uint64_t count, SegmentFn&& segment) const;

 private:
  struct Point {
    float X, Y;
  };
  // Stands before the first point of a line: no segment ends at that point.
  static bool IsBreak(const Point& p) { return p.X != p.X; }
  std::vector<Point> points_;
  std::uint64_t segments_ = 0;
};

template <typename SegmentFn>
void FittedTape::Replay(Cursor& cursor, std::uint64_t count, SegmentFn&& segment) const {
  std::size_t i = cursor.Point;
  for (; count > 0 && i < points_.size(); ++i) {
    if (IsBreak(points_[i]) || IsBreak(points_[i - 1])) continue;
    segment(points_[i - 1].X, points_[i - 1].Y, points_[i].X, points_[i].Y);
    --count;
  }
  cursor.Point = i;
}

}  // namespace rtl
