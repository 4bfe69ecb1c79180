#include "cli/RenderProgram.h"

#include <charconv>
#include <chrono>
#include <optional>
#include <sstream>
#include <string>

#include "cli/RenderOptions.h"
#include "cli/RenderOutput.h"
#include "cli/StandardOutput.h"
#include "engine/DrawCommand.h"
#include "engine/DrawTarget.h"
#include "engine/Engine.h"
#include "runtime/Bitmap8.h"
#include "runtime/Errors.h"
#include "runtime/SvgWriter.h"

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

// Takes the drawing pass as fitted points for the SVG document and sets no
// pixels, so an SVG of any size needs no canvas.
class SvgTarget final : public engine::DrawTarget {
 public:
  SvgTarget(int size, rtl::SvgWriter& writer) : fit_(FitFor(size)), writer_(writer) {}
  void SetPenColor(rtl::TColor) override {}
  void Polyline(int, int, int, int) override {}
  void RepaintNow() override {}
  engine::FitFrame Fit() const override { return fit_; }
  bool WantsFittedPoints() const override { return true; }
  void FittedSegment(long double column1, long double row1, long double column2, long double row2) override {
    writer_.AddSegment(double(column1), double(row1), double(column2), double(row2));
  }

 private:
  engine::FitFrame fit_;
  rtl::SvgWriter& writer_;
};

std::string Shortest(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

void WriteStats(std::ostream& out, const engine::DrawStats& stats, const engine::FitBox& box) {
  out << "{\"moves\":" << stats.Moves << ",\"segments\":" << stats.Segments << ",\"minx\":" << Shortest(box.MinX)
      << ",\"maxx\":" << Shortest(box.MaxX) << ",\"miny\":" << Shortest(box.MinY)
      << ",\"maxy\":" << Shortest(box.MaxY) << ",\"seconds\":" << Shortest(stats.MeasureSeconds + stats.DrawSeconds)
      << ",\"measure_seconds\":" << Shortest(stats.MeasureSeconds)
      << ",\"draw_seconds\":" << Shortest(stats.DrawSeconds) << "}\n";
}

// Draws the figure and writes the picture; a failed Draw writes nothing, so an
// existing file stays as it was. Throws what the Draw or the output throws.
void Draw(const RenderOptions& options, std::istream& in, std::ostream& out) {
  engine::Engine& engine = engine::TheEngine();
  engine.Settings.LineColor = options.LineColor;
  engine.Random.Seed(options.Seed);
  engine.Threads = options.Threads;
  const engine::DrawFields fields = ResolveFields(options, BaseFields(options, in));
  const bool svg = !options.Output.empty() && OutputFormat(options) == PictureFormat::Svg;
  std::optional<rtl::SvgWriter> svgWriter;
  std::optional<SvgTarget> svgTarget;
  rtl::Bitmap8 canvas = StartCanvas(svg || options.Output.empty() ? 1 : options.CanvasSize, options.Frame);
  CanvasTarget canvasTarget(canvas);
  if (svg) {
    svgWriter.emplace(options.CanvasSize, options.CanvasSize, options.Frame, options.LineColor,
                      options.SvgMaxSegments);
    svgTarget.emplace(options.CanvasSize, *svgWriter);
  }
  engine::DrawTarget& target = svg ? static_cast<engine::DrawTarget&>(*svgTarget) : canvasTarget;
  const engine::DrawStats stats = engine::RunDrawCommand(engine, target, fields);
  if (options.Stats) WriteStats(out, stats, engine.Box);
  if (svg)
    WriteSvg(options.Output, svgWriter->Finish(), out);
  else if (!options.Output.empty())
    WriteCanvas(options.Output, OutputFormat(options), canvas, out);
}

int Run(const std::vector<std::string_view>& args, std::istream& in, std::ostream& out) {
  const RenderOptions options = ParseRenderOptions(args);
  switch (options.Action) {
    case RenderAction::Help:
      out << HelpText();
      break;
    case RenderAction::Version:
      out << ProgramName << ' ' << LSYS_VERSION << '\n';
      break;
    case RenderAction::Draw:
      Draw(options, in, out);
      break;
  }
  CheckOutput(out);
  return 0;
}

}  // namespace

int RunRenderProgram(const std::vector<std::string_view>& args, std::istream& in, std::ostream& out,
                     std::ostream& err) {
  try {
    return Run(args, in, out);
  } catch (const UsageError& error) {
    err << ProgramName << ": " << error.what() << "\nTry '" << ProgramName << " --help' for more information.\n";
    return 2;
  } catch (...) {
    // Out of memory included, wherever it happens: the canvas, the Draw, the encoders.
    err << rtl::ErrorBoxText(rtl::MessageOf(std::current_exception())) << '\n';
    return 1;
  }
}

int RunRenderProgram(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err) {
  std::istringstream nothing;
  return RunRenderProgram(args, nothing, out, err);
}

}  // namespace cli
