/*
 * Runs the renderer from arguments to exit status. Run parses the options and prints the help or
 * version, or calls DrawPicture, which sets up the engine, reads and checks the fields, draws into
 * a picture job's target and writes the result. Errors travel as exceptions up to
 * RunRenderProgram, which alone turns them into a message and a status.
 */
#include "cli/RenderProgram.h"

#include <memory>
#include <sstream>
#include <string>

#include "cli/Messages.h"
#include "cli/PassWatch.h"
#include "cli/RenderFields.h"
#include "cli/RenderOptions.h"
#include "cli/PictureJobs.h"
#include "cli/StandardOutput.h"
#include "engine/DrawCommand.h"
#include "engine/DrawTarget.h"
#include "engine/Engine.h"
#include "runtime/NumberConversion.h"

namespace cli {

namespace {

void WriteStats(std::ostream& out, const engine::DrawStats& stats, const engine::FitBox& box) {
  using rtl::ShortestText;
  // ShortestText formats the doubles, so the stream's precision does not cut them. "seconds" is
  // the sum of the two passes: 0.5 measuring and 1.25 drawing give 1.75.
  out << "{\"moves\":" << stats.Moves << ",\"segments\":" << stats.Segments << ",\"minx\":" << ShortestText(box.MinX)
      << ",\"maxx\":" << ShortestText(box.MaxX) << ",\"miny\":" << ShortestText(box.MinY)
      << ",\"maxy\":" << ShortestText(box.MaxY)
      << ",\"seconds\":" << ShortestText(stats.MeasureSeconds + stats.DrawSeconds)
      << ",\"measure_seconds\":" << ShortestText(stats.MeasureSeconds)
      << ",\"draw_seconds\":" << ShortestText(stats.DrawSeconds) << "}\n";
}

int Run(const std::vector<std::string_view>& args, std::istream& in, std::ostream& out, std::ostream* progressLine) {
  const RenderOptions options = ParseRenderOptions(args);
  switch (options.Action) {
    case RenderAction::Help: out << HelpText(); break;
    case RenderAction::Version: out << VersionText(); break;
    case RenderAction::Draw: DrawPicture(options, in, out, DefaultSlabBytes, progressLine); break;
  }
  // A failed write to a stream normally just sets a flag, so the stream is looked at once more
  // before success is returned.
  CheckOutput(out);
  return 0;
}

}  // namespace

void DrawPicture(const RenderOptions& options, std::istream& in, std::ostream& out, std::size_t slabBytes,
                 std::ostream* progressLine) {
  RenderProgress progress(options.Quiet ? nullptr : progressLine);
  engine::Engine& engine = engine::TheEngine();
  // Declared after progress, which it uses, so it is destroyed first.
  const PassWatch watch(engine, progress);
  // The engine is held by reference and its settings outlast this call, so colour and threads are
  // set on each one.
  engine.Settings.LineColor = options.LineColor;
  engine.Threads = options.Threads;
  const RenderFields fields = ReadRenderFields(options, in);
  // Comes before the job is made, so a bad number is reported with its origin before any picture
  // work starts.
  CheckNumberFields(fields);
  // Every Draw of the picture takes the same random numbers.
  auto draw = [&](engine::DrawTarget& target) {
    // The seeding sits inside the lambda because the job is given draw too; a Draw it starts
    // itself then repeats the same noise.
    engine.Random.Seed(options.Seed);
    const engine::DrawStats stats = engine::RunDrawCommand(engine, target, fields.Fields);
    progress.LookAtPasses(true);  // the line shows where the Draw ended
    return stats;
  };
  const std::unique_ptr<PictureJob> job = MakePictureJob(options, draw, slabBytes, &progress);
  progress.Pass(Tr("drawing"), 0);
  const engine::DrawStats stats = draw(job->Target());
  // Stats and picture cannot mix in out, as the parser refuses --stats with -o -. With --stats
  // alone the figure is still drawn, but not written.
  if (options.Stats) WriteStats(out, stats, engine.Box);
  if (!options.Output.empty()) job->Write(out, stats.Segments);
}

int RunRenderProgram(const std::vector<std::string_view>& args, std::istream& in, std::ostream& out, std::ostream& err,
                     std::ostream* progressLine) {
  // UsageError has to be caught ahead of the general handler, or bad usage would end with status 1
  // and without the hint at --help.
  try {
    return Run(args, in, out, progressLine);
  } catch (const UsageError& error) {
    err << ProgramName << ": " << error.what() << '\n'
        << Tr("Try '%s --help' for more information.", {ProgramName}) << '\n';
    return 2;
  } catch (...) {
    // Out of memory included, wherever it happens: the reading, the canvas, the Draw, the encoders.
    err << ProgramName << ": " << ErrorLine(std::current_exception()) << '\n';
    return 1;
  }
}

// For callers without an input: "--params -" meets an empty stream here.
int RunRenderProgram(const std::vector<std::string_view>& args, std::ostream& out, std::ostream& err) {
  std::istringstream nothing;
  return RunRenderProgram(args, nothing, out, err);
}

}  // namespace cli
