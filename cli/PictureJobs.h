// The renderer's outputs, each a job around one drawing pass: the 8-bit canvas
// (BMP, JPEG, PNG), the SVG document, the Cairo picture and the animation.
// Parsing the options and running the Draw are done elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "cli/RenderOptions.h"
#include "cli/RenderProgress.h"
#include "engine/DrawTarget.h"

namespace cli {

class PictureJob {
 public:
  virtual ~PictureJob() = default;
  // Where the drawing pass goes.
  virtual engine::DrawTarget& Target() = 0;
  // Writes what the pass of so many segments drew to the options' output
  // ("-": out). Throws rtl::Exception, and OutputError when out fails.
  virtual void Write(std::ostream& out, std::uint64_t segments) = 0;
};

// Runs the Draw again onto target: the same figure, the same random numbers.
using Redraw = std::function<void(engine::DrawTarget& target)>;

// A smooth PNG larger than this many pixels is drawn a slab of rows at a
// time, one Draw per slab: 128 MB of coverage, two slabs at the largest size.
inline constexpr std::size_t DefaultSlabBytes = std::size_t(128) << 20;

// The job for the options' output; without one, a canvas of the picture's
// size that is drawn on and not written (--stats then times the Draw as it is).
// A picture in several slabs calls redraw while it is written. Long passes
// tell progress how far they are.
std::unique_ptr<PictureJob> MakePictureJob(const RenderOptions& options, Redraw redraw = {},
                                           std::size_t slabBytes = DefaultSlabBytes,
                                           RenderProgress* progress = nullptr);

}  // namespace cli
