#include "cli/PictureJobs.h"

#include "cli/RenderOutput.h"
#include "engine/Engine.h"
#include "engine/PassDrivers.h"
#include "runtime/Bitmap8.h"
#include "runtime/CairoPicture.h"
#include "runtime/FirstTouch.h"
#include "runtime/FittedTape.h"
#include "runtime/SvgWriter.h"
#include "runtime/WebPAnimation.h"

namespace cli {

namespace {

// The window's start-up canvas: white, then the frame pixel by pixel.
rtl::Bitmap8 StartCanvas(int size, bool frame) {
  rtl::Bitmap8 canvas(size, size);
  if (!frame) return canvas;
  const int w = canvas.Width(), h = canvas.Height();
  for (int y = 0; y < h; ++y) canvas.SetPixel(0, y, rtl::clBlack);
  for (int y = 0; y < h; ++y) canvas.SetPixel(w - 1, y, rtl::clBlack);
  for (int x = 0; x < w; ++x) canvas.SetPixel(x, 0, rtl::clBlack);
  for (int x = 0; x < w; ++x) canvas.SetPixel(x, h - 1, rtl::clBlack);
  return canvas;
}

// The window's fit scaled to the canvas: the square is size × 380/400 and the
// margin size × 10/400, exactly 380 and 10 at 400.
engine::FitFrame FitFor(int size) { return {size * 380.0L / 400, size * 10.0L / 400}; }

// Drawing straight into the bitmap may take a canvas-sized mask per thread;
// above this many pixels the segments go through Polyline one by one instead,
// so that memory stays one byte per pixel on the largest canvases.
constexpr std::size_t MaxDirectPixels = std::size_t(2048) * 2048;

class CanvasTarget final : public engine::BitmapTarget {
 public:
  explicit CanvasTarget(rtl::Bitmap8& canvas)
      : BitmapTarget(canvas),
        fit_(FitFor(canvas.Width())),
        direct_(std::size_t(canvas.Width()) * std::size_t(canvas.Height()) <= MaxDirectPixels) {}
  engine::FitFrame Fit() const override { return fit_; }
  rtl::Bitmap8* DirectBitmap() override { return direct_ ? BitmapTarget::DirectBitmap() : nullptr; }

 private:
  engine::FitFrame fit_;
  bool direct_;
};

// Takes the drawing pass as fitted points and sets no pixels, so an SVG or a
// Cairo picture of any size needs no 8-bit canvas. Sink::AddSegment may throw.
template <typename Sink, typename Coordinate>
class FittedTarget final : public engine::DrawTarget {
 public:
  FittedTarget(int size, Sink& sink) : fit_(FitFor(size)), sink_(sink) {}
  void SetPenColor(rtl::TColor) override {}
  void Polyline(int, int, int, int) override {}
  void RepaintNow() override {}
  engine::FitFrame Fit() const override { return fit_; }
  bool WantsFittedPoints() const override { return true; }
  void FittedSegment(long double column1, long double row1, long double column2, long double row2) override {
    sink_.AddSegment(Coordinate(column1), Coordinate(row1), Coordinate(column2), Coordinate(row2));
  }

 private:
  engine::FitFrame fit_;
  Sink& sink_;
};

// Cairo pictures take their points through float, still or animated alike, so
// that the last frame of an animation is drawn from the very same numbers.
template <typename Sink>
using CairoTarget = FittedTarget<Sink, float>;

class CanvasJob final : public PictureJob {
 public:
  CanvasJob(const RenderOptions& options, int size)
      : options_(options), canvas_(StartCanvas(size, options.Frame)), target_(canvas_) {}
  engine::DrawTarget& Target() override { return target_; }
  void Write(std::ostream& out, std::uint64_t) override {
    WriteCanvas(options_.Output, OutputFormat(options_), canvas_, out);
  }

 private:
  const RenderOptions& options_;
  rtl::Bitmap8 canvas_;
  CanvasTarget target_;
};

// The style of the smooth outputs on this canvas: a given width scales with
// the canvas like the figure; the default stays the window's one pixel.
rtl::PictureStyle StyleOf(const RenderOptions& options) {
  const double width = options.LineWidth ? *options.LineWidth * options.CanvasSize / DefaultCanvasSize : 1.0;
  return {width, options.Antialias, options.Background};
}

class SvgJob final : public PictureJob {
 public:
  explicit SvgJob(const RenderOptions& options)
      : options_(options),
        writer_(options.CanvasSize, options.CanvasSize, options.Frame, options.LineColor, options.SvgMaxSegments,
                StyleOf(options)),
        target_(options.CanvasSize, writer_) {}
  engine::DrawTarget& Target() override { return target_; }
  void Write(std::ostream& out, std::uint64_t) override { WriteSvg(options_.Output, writer_.Finish(), out); }

 private:
  const RenderOptions& options_;
  rtl::SvgWriter writer_;
  FittedTarget<rtl::SvgWriter, double> target_;
};

// Cairo draws on every thread the Draw may use, each a band of the picture.
std::size_t CairoThreads() { return engine::ThreadCount(engine::TheEngine()); }

class CairoJob final : public PictureJob {
 public:
  explicit CairoJob(const RenderOptions& options)
      : options_(options),
        picture_(options.CanvasSize, options.CanvasSize, options.Frame, options.LineColor, StyleOf(options),
                 CairoThreads()),
        target_(options.CanvasSize, picture_) {}
  engine::DrawTarget& Target() override { return target_; }
  void Write(std::ostream& out, std::uint64_t) override { WriteBytes(options_.Output, picture_.EncodePng(), out); }

 private:
  const RenderOptions& options_;
  rtl::CairoPicture picture_;
  CairoTarget<rtl::CairoPicture> target_;
};

// The segments frame k of frames shows: the first ceil(k × segments / frames).
std::uint64_t FrameEnd(int k, int frames, std::uint64_t segments) {
  const unsigned __int128 product = static_cast<unsigned __int128>(segments) * unsigned(k);
  return std::uint64_t((product + unsigned(frames) - 1) / unsigned(frames));
}

// Encodes frames frames; draw(end, rgba) brings the picture to its first end
// segments and copies it out.
template <typename DrawFn>
std::vector<std::uint8_t> EncodeAnimation(const RenderOptions& options, std::uint64_t segments, DrawFn&& draw) {
  rtl::WebPAnimation animation(options.CanvasSize, options.CanvasSize, options.Fps.value_or(DefaultFps));
  std::vector<std::uint8_t> rgba;
  for (int k = 1; k <= options.AnimateFrames; ++k) {
    draw(FrameEnd(k, options.AnimateFrames, segments), rgba);
    animation.AddFrame(rgba);
  }
  return animation.Finish();
}

// A stamp mask per thread takes eight bytes a pixel: up to this many pixels
// they take no more memory than the still Draw's masks.
constexpr std::size_t MaxDirectStampPixels = MaxDirectPixels / 8;

bool FitsDirectStamps(int size) { return std::size_t(size) * std::size_t(size) <= MaxDirectStampPixels; }

// The window's one-pixel lines: every pixel remembers the segment that first
// set it, so each frame is the canvas as it stood after its segments. The
// drawing pass sets them itself where the canvas is small enough, else
// through Polyline.
class CanvasAnimationJob final : public PictureJob {
 public:
  explicit CanvasAnimationJob(const RenderOptions& options)
      : options_(options),
        stamps_(StartCanvas(options.CanvasSize, options.Frame), options.LineColor),
        target_(stamps_, FitsDirectStamps(options.CanvasSize), FitFor(options.CanvasSize)) {}
  engine::DrawTarget& Target() override { return target_; }
  void Write(std::ostream& out, std::uint64_t segments) override {
    WriteBytes(options_.Output, EncodeAnimation(options_, segments, [this](std::uint64_t end, auto& rgba) {
                 stamps_.CopyRgba(end, rgba);
               }), out);
  }

 private:
  const RenderOptions& options_;
  rtl::FirstTouch stamps_;
  engine::StampTarget target_;
};

// Lines of any width, smooth or not: the pass is kept as a tape and drawn
// again with a copy of the picture taken at every frame's end.
class CairoAnimationJob final : public PictureJob {
 public:
  explicit CairoAnimationJob(const RenderOptions& options) : options_(options), target_(options.CanvasSize, tape_) {}
  engine::DrawTarget& Target() override { return target_; }
  void Write(std::ostream& out, std::uint64_t) override {
    const int size = options_.CanvasSize;
    rtl::CairoPicture picture(size, size, options_.Frame, options_.LineColor, StyleOf(options_), CairoThreads());
    rtl::FittedTape::Cursor cursor;
    std::uint64_t drawn = 0;
    auto segment = [&picture](float x1, float y1, float x2, float y2) { picture.AddSegment(x1, y1, x2, y2); };
    WriteBytes(options_.Output, EncodeAnimation(options_, tape_.Segments(), [&](std::uint64_t end, auto& rgba) {
                 tape_.Replay(cursor, end - drawn, segment);
                 drawn = end;
                 picture.CopyRgba(rgba);
               }), out);
  }

 private:
  const RenderOptions& options_;
  rtl::FittedTape tape_;
  CairoTarget<rtl::FittedTape> target_;
};

bool SmoothOptions(const RenderOptions& options) {
  return options.LineWidth || options.Antialias || options.Background != rtl::clWhite;
}

}  // namespace

std::unique_ptr<PictureJob> MakePictureJob(const RenderOptions& options) {
  // Without an output the Draw still runs at the picture's size, so that --stats times it.
  if (options.Output.empty()) return std::make_unique<CanvasJob>(options, options.CanvasSize);
  const bool smooth = SmoothOptions(options);
  switch (OutputFormat(options)) {
    case PictureFormat::WebP:
      if (smooth) return std::make_unique<CairoAnimationJob>(options);
      return std::make_unique<CanvasAnimationJob>(options);
    case PictureFormat::Svg:
      return std::make_unique<SvgJob>(options);
    case PictureFormat::Png:
      if (smooth) return std::make_unique<CairoJob>(options);
      break;
    case PictureFormat::Bmp:
    case PictureFormat::Jpeg:
      break;
  }
  return std::make_unique<CanvasJob>(options, options.CanvasSize);
}

}  // namespace cli
