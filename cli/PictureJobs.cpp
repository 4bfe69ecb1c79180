#include "cli/PictureJobs.h"

#include <algorithm>

#include "cli/Messages.h"
#include "cli/RenderOutput.h"
#include "engine/Engine.h"
#include "engine/PassDrivers.h"
#include "runtime/Bitmap8.h"
#include "runtime/BmpWriter.h"
#include "runtime/CairoPicture.h"
#include "runtime/FirstTouch.h"
#include "runtime/LineMask.h"
#include "runtime/PngWriter.h"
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

// Above this many pixels a PNG or BMP canvas holds a bit a pixel (LineMask).
// Either canvas is drawn on directly; the engine's plan takes only as many
// threads, each with a mask of its own, as fit in memory beside it.
constexpr std::size_t MaxDirectPixels = std::size_t(2048) * 2048;

class CanvasTarget final : public engine::BitmapTarget {
 public:
  explicit CanvasTarget(rtl::Bitmap8& canvas) : BitmapTarget(canvas), fit_(FitFor(canvas.Width())) {}
  engine::FitFrame Fit() const override { return fit_; }

 private:
  engine::FitFrame fit_;
};

// The one-pixel lines of a canvas too large for a byte a pixel: set by the
// drawing pass itself where it can, else through Polyline.
class MaskTarget final : public engine::DrawTarget {
 public:
  MaskTarget(rtl::LineMask& mask, RenderProgress* progress)
      : fit_(FitFor(mask.Width())), mask_(mask), progress_(progress) {}
  void SetPenColor(rtl::TColor) override {}  // the mask's line colour, the only one the renderer draws in
  void Polyline(int x1, int y1, int x2, int y2) override {
    mask_.Polyline(x1, y1, x2, y2);
    if (progress_) progress_->Step();
  }
  void RepaintNow() override {}
  engine::FitFrame Fit() const override { return fit_; }
  engine::BitGrid DirectBits() override { return {mask_.Words(), mask_.Width(), mask_.Height(), mask_.WordsPerRow()}; }

 private:
  engine::FitFrame fit_;
  rtl::LineMask& mask_;
  RenderProgress* progress_;
};

// Takes the drawing pass as fitted points and sets no pixels, so an SVG or a
// Cairo picture of any size needs no 8-bit canvas. Sink::AddSegment may throw.
template <typename Sink, typename Coordinate>
class FittedTarget final : public engine::DrawTarget {
 public:
  FittedTarget(int size, Sink& sink, RenderProgress* progress = nullptr)
      : fit_(FitFor(size)), sink_(sink), progress_(progress) {}
  void SetPenColor(rtl::TColor) override {}
  void Polyline(int, int, int, int) override {}
  void RepaintNow() override {}
  engine::FitFrame Fit() const override { return fit_; }
  bool WantsFittedPoints() const override { return true; }
  void FittedSegment(long double column1, long double row1, long double column2, long double row2) override {
    sink_.AddSegment(Coordinate(column1), Coordinate(row1), Coordinate(column2), Coordinate(row2));
    if (progress_) progress_->Step();
  }

 private:
  engine::FitFrame fit_;
  Sink& sink_;
  RenderProgress* progress_;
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

bool SmoothOptions(const RenderOptions& options) {
  return options.LineWidth || options.Antialias || options.Background != rtl::clWhite;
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

// Rows top .. top + rows of the picture and the target that draws them.
class Slab {
 public:
  Slab(int top, int rows) : top_(top), rows_(rows) {}
  virtual ~Slab() = default;
  virtual engine::DrawTarget& Target() = 0;
  // Once the Draw is done: row y of the picture, as its encoder takes it.
  virtual const std::uint8_t* Row(int y) = 0;
  // The same into out; once Row has been called for the slab, on several
  // threads at once.
  virtual void CopyRow(int y, std::uint8_t* out) const = 0;
  bool Holds(int y) const { return y >= top_ && y < top_ + rows_; }
  int End() const { return top_ + rows_; }

 private:
  int top_, rows_;
};

// The window's one-pixel canvas, whole: as a bitmap where the drawing pass
// may set its pixels itself, else as a mask of a bit a pixel.
class CanvasSlab final : public Slab {
 public:
  explicit CanvasSlab(const RenderOptions& options)
      : Slab(0, options.CanvasSize), canvas_(StartCanvas(options.CanvasSize, options.Frame)), target_(canvas_) {}
  engine::DrawTarget& Target() override { return target_; }
  const std::uint8_t* Row(int y) override { return canvas_.Row(y); }
  void CopyRow(int y, std::uint8_t* out) const override {
    std::copy_n(canvas_.Row(y), canvas_.Width(), out);
  }

 private:
  rtl::Bitmap8 canvas_;
  CanvasTarget target_;
};

class MaskSlab final : public Slab {
 public:
  MaskSlab(const RenderOptions& options, RenderProgress* progress)
      : Slab(0, options.CanvasSize),
        mask_(options.CanvasSize, options.CanvasSize, options.Frame, options.LineColor),
        target_(mask_, progress),
        row_(std::size_t(options.CanvasSize)) {}
  engine::DrawTarget& Target() override { return target_; }
  const std::uint8_t* Row(int y) override {
    mask_.Row(y, row_.data());
    return row_.data();
  }
  void CopyRow(int y, std::uint8_t* out) const override { mask_.Row(y, out); }

 private:
  rtl::LineMask mask_;
  MaskTarget target_;
  std::vector<std::uint8_t> row_;
};

// Rows of a Cairo picture.
class CairoSlab final : public Slab {
 public:
  CairoSlab(const RenderOptions& options, int top, int rows, RenderProgress* progress)
      : Slab(top, rows),
        picture_(options.CanvasSize, options.CanvasSize, options.Frame, options.LineColor, StyleOf(options),
                 CairoThreads(), top, rows),
        target_(options.CanvasSize, picture_, progress),
        row_(std::size_t(picture_.Width()) * std::size_t(picture_.Channels())) {}
  engine::DrawTarget& Target() override { return target_; }
  const std::uint8_t* Row(int y) override {
    picture_.Finish();
    picture_.Row(y, row_.data());
    return row_.data();
  }
  void CopyRow(int y, std::uint8_t* out) const override { picture_.Row(y, out); }
  bool Opaque() const { return picture_.Opaque(); }

 private:
  rtl::CairoPicture picture_;
  CairoTarget<rtl::CairoPicture> target_;
  std::vector<std::uint8_t> row_;
};

// A PNG or BMP written row by row as it is encoded. The one-pixel canvas is
// one slab (a bit a pixel where it is large). A Cairo picture is drawn a slab
// of rows at a time, so that its coverage stays within slabBytes however
// large it is: the Draw fills the slab where the file begins (the top rows for
// PNG, the bottom ones for BMP), and each further slab runs the Draw again.
// Where progress is shown, the Draw counts the segments on a pixel first, so
// that every slab's pass has its percent.
class SlabJob final : public PictureJob {
  // Rows handed to the PNG encoder at a time, which deflates large pictures
  // in colour in strips on threads: enough strips for every thread.
  static constexpr int PngBatchRows = 1024;

 public:
  SlabJob(const RenderOptions& options, Redraw redraw, std::size_t slabBytes, RenderProgress* progress)
      : options_(options),
        redraw_(std::move(redraw)),
        progress_(progress),
        smooth_(SmoothOptions(options)),
        bmp_(OutputFormat(options) == PictureFormat::Bmp),
        counting_(smooth_ && progress && progress->Shown()),
        slabRows_(SlabRows(options.CanvasSize, slabBytes)) {
    const int size = options.CanvasSize;
    if (!counting_) slab_ = MakeSlab(bmp_ ? SlabTop(size - 1) : 0);
  }
  engine::DrawTarget& Target() override { return counting_ ? counterTarget_ : slab_->Target(); }
  void Write(std::ostream& out, std::uint64_t segments) override {
    segments_ = segments;
    const int size = options_.CanvasSize;
    if (slab_) Drawn(bmp_ ? SlabTop(size - 1) : 0);
    if (bmp_) {
      rtl::BmpPieces pieces(size, size, [this](int y) { return Row(y); });
      return WritePieces(
          options_.Output, [&pieces] { return pieces.Next(); }, out);
    }
    const bool opaque = !smooth_ || options_.Background.has_value();
    rtl::PngRows png(size, size,
                     !smooth_ ? rtl::PngColors::Palette
                     : opaque ? rtl::PngColors::Rgb
                              : rtl::PngColors::Rgba,
                     CairoThreads());
    int y = 0;
    bool ended = false;
    WritePieces(
        options_.Output,
        [&]() -> std::string_view {
          while (y < size) {
            Row(y);  // the slab that holds it drawn
            const Slab& slab = *slab_;
            const int rows = std::min({PngBatchRows, slab.End() - y, size - y});
            const std::string_view piece =
                png.AddRows(rows, [&slab](int row, std::uint8_t* out) { slab.CopyRow(row, out); });
            y += rows;
            if (progress_) progress_->StepTo(std::uint64_t(y - slabTop_));
            if (!piece.empty()) return piece;
          }
          if (ended) return {};
          ended = true;
          return png.Finish();
        },
        out);
  }

 private:
  // Rows of one byte a pixel (Cairo's coverage, the canvas's indices).
  static int SlabRows(int size, std::size_t slabBytes) {
    return int(std::clamp<std::size_t>(slabBytes / std::size_t(size), 1, std::size_t(size)));
  }
  int SlabTop(int y) const { return smooth_ ? y / slabRows_ * slabRows_ : 0; }
  std::unique_ptr<Slab> MakeSlab(int top) const {
    const int size = options_.CanvasSize;
    if (smooth_) return std::make_unique<CairoSlab>(options_, top, std::min(slabRows_, size - top), progress_);
    if (std::size_t(size) * std::size_t(size) <= MaxDirectPixels) return std::make_unique<CanvasSlab>(options_);
    return std::make_unique<MaskSlab>(options_, progress_);
  }
  // The slab from top on is drawn: its rows are written next.
  void Drawn(int top) {
    slabTop_ = top;
    slabEnd_ = std::min(top + slabRows_, options_.CanvasSize);
    if (progress_) progress_->Pass(Tr("writing"), std::uint64_t(slabEnd_ - slabTop_));
  }
  const std::uint8_t* Row(int y) {
    if (!slab_ || !slab_->Holds(y)) {
      slab_.reset();  // its memory first
      const int top = SlabTop(y), size = options_.CanvasSize;
      slab_ = MakeSlab(top);
      if (progress_)
        progress_->Pass(Tr("drawing rows %s to %s of %s",
                           {std::to_string(top + 1), std::to_string(std::min(top + slabRows_, size)),
                            std::to_string(size)}),
                        segments_);
      redraw_(slab_->Target());
      Drawn(top);
    }
    // BMP rows go bottom row first.
    if (progress_) progress_->StepTo(std::uint64_t(bmp_ ? slabEnd_ - y : y + 1 - slabTop_));
    return slab_->Row(y);
  }

  const RenderOptions& options_;
  Redraw redraw_;
  RenderProgress* progress_;
  bool smooth_, bmp_, counting_;
  int slabRows_;
  std::uint64_t segments_ = 0;
  std::unique_ptr<Slab> slab_;
  int slabTop_ = 0, slabEnd_ = 0;  // the rows of the slab drawn last
  rtl::Bitmap8 counter_{1, 1};
  CanvasTarget counterTarget_{counter_};
};

// The segments frame k of frames shows: the first ceil(k × segments / frames).
std::uint64_t FrameEnd(int k, int frames, std::uint64_t segments) {
  const unsigned __int128 product = static_cast<unsigned __int128>(segments) * unsigned(k);
  return std::uint64_t((product + unsigned(frames) - 1) / unsigned(frames));
}

// Encodes frames frames; draw(end, rgba) brings the picture to its first end
// segments and copies it out. Progress counts the frames.
template <typename DrawFn>
std::vector<std::uint8_t> EncodeAnimation(const RenderOptions& options, std::uint64_t segments, DrawFn&& draw,
                                          RenderProgress* progress) {
  rtl::WebPAnimation animation(options.CanvasSize, options.CanvasSize, options.Fps.value_or(DefaultFps));
  std::vector<std::uint8_t> rgba;
  if (progress) progress->Pass(Tr("writing"), std::uint64_t(options.AnimateFrames));
  for (int k = 1; k <= options.AnimateFrames; ++k) {
    draw(FrameEnd(k, options.AnimateFrames, segments), rgba);
    animation.AddFrame(rgba);
    if (progress) progress->StepTo(std::uint64_t(k));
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
  CanvasAnimationJob(const RenderOptions& options, RenderProgress* progress)
      : options_(options),
        progress_(progress),
        stamps_(StartCanvas(options.CanvasSize, options.Frame), options.LineColor),
        target_(stamps_, FitsDirectStamps(options.CanvasSize), FitFor(options.CanvasSize)) {}
  engine::DrawTarget& Target() override { return target_; }
  void Write(std::ostream& out, std::uint64_t segments) override {
    WriteBytes(options_.Output,
               EncodeAnimation(
                   options_, segments, [this](std::uint64_t end, auto& rgba) { stamps_.CopyRgba(end, rgba); },
                   progress_),
               out);
  }

 private:
  const RenderOptions& options_;
  RenderProgress* progress_;
  rtl::FirstTouch stamps_;
  engine::StampTarget target_;
};

// A smooth still WebP: the Cairo picture whole, encoded at once.
class CairoWebPJob final : public PictureJob {
 public:
  explicit CairoWebPJob(const RenderOptions& options)
      : options_(options),
        picture_(options.CanvasSize, options.CanvasSize, options.Frame, options.LineColor, StyleOf(options),
                 CairoThreads()),
        target_(options.CanvasSize, picture_) {}
  engine::DrawTarget& Target() override { return target_; }
  void Write(std::ostream& out, std::uint64_t) override {
    std::vector<std::uint8_t> rgba;
    picture_.CopyRgba(rgba);
    WriteBytes(options_.Output, rtl::EncodeWebP(rgba, picture_.Width(), picture_.Height()), out);
  }

 private:
  const RenderOptions& options_;
  rtl::CairoPicture picture_;
  CairoTarget<rtl::CairoPicture> target_;
};

// Takes the segments of a drawing pass onto a Cairo picture and a frame of
// the animation each time the pass reaches a frame's end.
class FrameSink {
 public:
  FrameSink(int frames, std::uint64_t segments, rtl::CairoPicture& picture, rtl::WebPAnimation& animation)
      : frames_(frames), segments_(segments), picture_(picture), animation_(animation) {
    nextEnd_ = FrameEnd(next_, frames_, segments_);
  }
  void AddSegment(float x1, float y1, float x2, float y2) {
    picture_.AddSegment(x1, y1, x2, y2);
    if (++drawn_ >= nextEnd_) TakeFrames();
  }
  // The frames up to the segments drawn; after the pass, all that are left.
  void TakeFrames() {
    for (; next_ <= frames_ && nextEnd_ <= drawn_; nextEnd_ = FrameEnd(++next_, frames_, segments_)) {
      picture_.CopyRgba(rgba_);
      animation_.AddFrame(rgba_);
    }
  }

 private:
  int frames_;
  std::uint64_t segments_;
  rtl::CairoPicture& picture_;
  rtl::WebPAnimation& animation_;
  int next_ = 1;  // the frame to take next
  std::uint64_t nextEnd_ = 0, drawn_ = 0;
  std::vector<std::uint8_t> rgba_;
};

// Lines of any width, smooth or not. The Draw on a canvas of a pixel counts
// the segments, which gives the frames' ends; the Draw is then run again onto
// the picture, and each frame is taken as the pass reaches it. Nothing of the
// pass is kept, so memory does not grow with the depth.
class CairoAnimationJob final : public PictureJob {
 public:
  CairoAnimationJob(const RenderOptions& options, Redraw redraw, RenderProgress* progress)
      : options_(options), redraw_(std::move(redraw)), progress_(progress), counter_(1, 1), target_(counter_) {}
  engine::DrawTarget& Target() override { return target_; }
  void Write(std::ostream& out, std::uint64_t segments) override {
    const int size = options_.CanvasSize;
    rtl::CairoPicture picture(size, size, options_.Frame, options_.LineColor, StyleOf(options_), CairoThreads());
    rtl::WebPAnimation animation(size, size, options_.Fps.value_or(DefaultFps));
    FrameSink frames(options_.AnimateFrames, segments, picture, animation);
    CairoTarget<FrameSink> target(size, frames, progress_);
    if (progress_) progress_->Pass(Tr("drawing the frames"), segments);
    redraw_(target);
    frames.TakeFrames();
    WriteBytes(options_.Output, animation.Finish(), out);
  }

 private:
  const RenderOptions& options_;
  Redraw redraw_;
  RenderProgress* progress_;
  rtl::Bitmap8 counter_;
  CanvasTarget target_;
};

}  // namespace

std::unique_ptr<PictureJob> MakePictureJob(const RenderOptions& options, Redraw redraw, std::size_t slabBytes,
                                           RenderProgress* progress) {
  // Without an output the Draw still runs at the picture's size, on the canvas
  // a BMP of it takes (a bit a pixel above 2048 x 2048), so that --stats
  // times it; no progress, which would count the segments on a pixel first.
  if (options.Output.empty()) return std::make_unique<SlabJob>(options, std::move(redraw), slabBytes, nullptr);
  const bool smooth = SmoothOptions(options);
  switch (OutputFormat(options)) {
    case PictureFormat::WebP:
      if (options.AnimateFrames == 0) {
        if (smooth) return std::make_unique<CairoWebPJob>(options);
        break;
      }
      if (smooth) return std::make_unique<CairoAnimationJob>(options, std::move(redraw), progress);
      return std::make_unique<CanvasAnimationJob>(options, progress);
    case PictureFormat::Svg: return std::make_unique<SvgJob>(options);
    case PictureFormat::Png:
    case PictureFormat::Bmp: return std::make_unique<SlabJob>(options, std::move(redraw), slabBytes, progress);
    case PictureFormat::Jpeg: break;
  }
  return std::make_unique<CanvasJob>(options, options.CanvasSize);
}

}  // namespace cli
