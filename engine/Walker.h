// The exact, general turtle interpreter over compiled tokens, on a heap stack of
// calls. It serves every pass the fast walk does not take, and the rest of a
// pass whose headings do not repeat; without noise it keeps the sines of the
// headings it met last, in a cache of fixed size.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/DrawTarget.h"
#include "engine/Engine.h"
#include "engine/Frame.h"
#include "engine/PixelAxis.h"
#include "engine/RecentHeadings.h"
#include "engine/StopCheck.h"
#include "engine/TokenProgram.h"
#include "engine/Turtle.h"

namespace engine {

// The fit of the drawing pass for a target whose bitmap may be written
// directly: the same pixels PlotSegment's Polyline would set.
struct DirectRaster {
  long double Scale, MinX, MinY, Margin, Bottom;
  int Width, Height;
  std::uint8_t* Pixels;  // rows top-down, Width bytes each
  std::uint8_t Value;
  // The same pixels as the formulas above: Columns(x), Rows(-y).
  PixelAxis Columns, Rows;
  std::uint64_t* Stamps = nullptr;  // instead of Pixels: the first segment of each
  std::uint64_t* Bits = nullptr;    // instead of Pixels: a bit each, as BitGrid holds them
  std::size_t BitWords = 0;         // of a row of Bits
  std::int32_t Column(double x) const { return Columns(x); }
  std::int32_t Row(double y) const { return Rows(-y); }
};

// Sets the pixels of a line as Polyline draws it, on rows of width bytes.
void SetLinePixels(std::uint8_t* pixels, int width, int height, std::uint8_t value, std::int32_t c1, std::int32_t r1,
                   std::int32_t c2, std::int32_t r2);

// Lowers the pixels of that line to index where they are above it.
void StampLinePixels(std::uint64_t* stamps, int width, int height, std::uint64_t index, std::int32_t c1,
                     std::int32_t r1, std::int32_t c2, std::int32_t r2);

class FastMemo;

// Where the walk may pass over expansions that change nothing drawn: those
// that neither move nor turn, and those whose turns lead to no move. Only for
// a pass whose steps stay finite.
struct SkipTable {
  const FastMemo* Memo = nullptr;
};

class Walker {
 public:
  // With a raster, drawn segments go to its pixels (or its stamps, numbered
  // from firstSegment on); the target's pen is set at the first one.
  Walker(Engine& engine, DrawTarget& target, bool measureOnly, SkipTable skip = {},
         const DirectRaster* raster = nullptr, std::uint64_t firstSegment = 0)
      : engine_(engine),
        target_(target),
        measureOnly_(measureOnly),
        skip_(skip),
        raster_(raster),
        firstSegment_(firstSegment),
        stop_(engine.Stop, engine.Progress, counts_.Moves) {}

  // Runs until the stack is empty. The bottom frame is the top call: nothing
  // is restored when it ends.
  PassCounts Run(const TokenProgram& program, FrameStack& stack);

 private:
  void Walk(const TokenProgram& program, FrameStack& stack);
  void Return(FrameStack& stack);
  void Move(bool draw);
  // The new coordinates of a move, as the interpreter computes them.
  void Displace(double& newX, double& newY);
  void Draw(double newX, double newY);

  Engine& engine_;
  DrawTarget& target_;
  bool measureOnly_;
  SkipTable skip_;
  const DirectRaster* raster_;
  std::uint64_t firstSegment_;
  bool penSet_ = false;
  // Without noise a move draws its two random numbers only to add nothing:
  // they are counted, and the generator is jumped over them when the walk ends.
  std::unique_ptr<RecentHeadings> sines_;
  std::uint64_t skipped_ = 0;
  PassCounts counts_;
  StopCheck stop_;
  // The end of the last drawn segment and its pixel (none yet: NaN never equals).
  double lastX_ = __builtin_nan(""), lastY_ = __builtin_nan("");
  std::int32_t lastColumn_ = 0, lastRow_ = 0;
};

}  // namespace engine
