// The renderer's outputs, each a job around one drawing pass: the 8-bit canvas
// (BMP, JPEG, PNG), the SVG document, the Cairo picture and the animation.
// Parsing the options and running the Draw are done elsewhere.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "cli/RenderOptions.h"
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

// The job for the options' output; without one, a canvas of the picture's
// size that is drawn on and not written (--stats then times the Draw as it is).
std::unique_ptr<PictureJob> MakePictureJob(const RenderOptions& options);

}  // namespace cli
