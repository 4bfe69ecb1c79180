#include "cli/RenderProgram.h"

#include <charconv>
#include <chrono>
#include <string>

#include "cli/RenderOptions.h"
#include "cli/RenderOutput.h"
#include "engine/DrawCommand.h"
#include "engine/DrawTarget.h"
#include "engine/Engine.h"
#include "runtime/Bitmap8.h"
#include "runtime/Errors.h"

namespace cli {

namespace {

// The window's start-up canvas: white, then the frame pixel by pixel.
rtl::Bitmap8 StartCanvas() {
  rtl::Bitmap8 canvas(400, 400);
  const int w = canvas.Width(), h = canvas.Height();
  for (int y = 0; y < h; ++y) canvas.SetPixel(0, y, rtl::clBlack);
  for (int y = 0; y < h; ++y) canvas.SetPixel(w - 1, y, rtl::clBlack);
  for (int x = 0; x < w; ++x) canvas.SetPixel(x, 0, rtl::clBlack);
  for (int x = 0; x < w; ++x) canvas.SetPixel(x, h - 1, rtl::clBlack);
  return canvas;
}

std::string Shortest(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

int RunRenderProgram(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err) {
  const std::optional<RenderOptions> options = ParseRenderOptions(args);
  if (!options) {
    err << Usage;
    return 2;
  }
  engine::Engine& engine = engine::TheEngine();
  engine.Settings.LineColor = options->LineColor;
  engine.Random.Seed(options->Seed);
  engine::DrawFields fields;
  try {
    fields = ResolveFields(*options, BaseFields(*options));
  } catch (const rtl::Exception& e) {
    err << rtl::ErrorBoxText(e.Message()) << '\n';
    return 1;
  }
  rtl::Bitmap8 canvas = StartCanvas();
  engine::BitmapTarget target(canvas);
  int status = 0;
  try {
    const engine::DrawStats stats = engine::RunDrawCommand(engine, target, fields);
    if (options->Stats) {
      const engine::FitBox& box = engine.Box;
      out << "{\"moves\":" << stats.Moves << ",\"segments\":" << stats.Segments << ",\"minx\":" << Shortest(box.MinX)
          << ",\"maxx\":" << Shortest(box.MaxX) << ",\"miny\":" << Shortest(box.MinY)
          << ",\"maxy\":" << Shortest(box.MaxY) << ",\"seconds\":" << Shortest(stats.MeasureSeconds + stats.DrawSeconds)
          << ",\"measure_seconds\":" << Shortest(stats.MeasureSeconds)
          << ",\"draw_seconds\":" << Shortest(stats.DrawSeconds) << "}\n";
    }
  } catch (const rtl::Exception& e) {
    err << rtl::ErrorBoxText(e.Message()) << '\n';
    status = 1;
  } catch (const std::exception& e) {
    err << rtl::ErrorBoxText(e.what()) << '\n';
    status = 1;
  }
  if (!options->Output.empty()) {
    try {
      WriteOutputFile(options->Output, canvas);
    } catch (const rtl::Exception& e) {
      err << rtl::ErrorBoxText(e.Message()) << '\n';
      status = 1;
    }
  }
  return status;
}

}  // namespace cli
