// lsystem-picture-bench: times the renderer's animation of the default figure
// (depth 10, 400 × 400, 100 frames) and its antialiased still against the still
// Draw of the same figure, in the same run, on all cores and on one, and the
// Cairo still pictures; then
// the print-size pictures at 16384² and (with --deep) the antialiased
// animation at depth 12, each a renderer process of its own, with its peak
// memory.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/RenderProgram.h"

namespace {

namespace fs = std::filesystem;

struct Timing {
  double Draw = 0;   // the measuring and the drawing pass, from --stats
  double Total = 0;  // the whole run, frames, encoder and file included
};

double Field(const std::string& json, const std::string& name) {
  const std::size_t at = json.find("\"" + name + "\":");
  return at == std::string::npos ? 0 : std::strtod(json.c_str() + at + name.size() + 3, nullptr);
}

// The best of runs of the renderer with args and --stats.
Timing Best(int runs, std::vector<std::string> args) {
  args.push_back("--stats");
  const std::vector<std::string_view> views(args.begin(), args.end());
  Timing best{1e300, 1e300};
  for (int i = 0; i < runs; ++i) {
    std::ostringstream out, err;
    const auto start = std::chrono::steady_clock::now();
    if (cli::RunRenderProgram(views, out, err) != 0) {
      std::fprintf(stderr, "lsystem-picture-bench: %s", err.str().c_str());
      std::exit(1);
    }
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double draw = Field(out.str(), "measure_seconds") + Field(out.str(), "draw_seconds");
    best = {std::min(best.Draw, draw), std::min(best.Total, total)};
  }
  return best;
}

void Row(const char* name, const Timing& t, const Timing* still) {
  std::printf("| %-44s | %8.3f | %8.3f | %8.3f |", name, t.Draw, t.Total - t.Draw, t.Total);
  if (still) std::printf(" %6.2f |\n", t.Draw / still->Draw);
  else std::printf(" %6s |\n", "");
}

// A whole run of the renderer beside this program, as a user starts it.
struct Process {
  double Seconds = 0;
  double PeakMb = 0;
};

Process Spawn(const std::vector<std::string>& args) {
  const std::string renderer = (fs::read_symlink("/proc/self/exe").parent_path() / "../cli/lsystem-render").string();
  std::vector<char*> argv{const_cast<char*>(renderer.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, renderer.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "lsystem-picture-bench: cannot start %s\n", renderer.c_str());
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "lsystem-picture-bench: the renderer failed\n");
    std::exit(1);
  }
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), usage.ru_maxrss / 1024.0};
}

Process BestProcess(int runs, const std::vector<std::string>& args) {
  Process best{1e300, 0};
  for (int i = 0; i < runs; ++i) {
    const Process p = Spawn(args);
    best = {std::min(best.Seconds, p.Seconds), std::max(best.PeakMb, p.PeakMb)};
  }
  return best;
}

void ProcessRow(const char* name, const Process& p, const Process* base) {
  std::printf("| %-52s | %8.2f | %8.1f |", name, p.Seconds, p.PeakMb);
  if (base) std::printf(" %6.2f |\n", p.Seconds / base->Seconds);
  else std::printf(" %6s |\n", "");
}

// The print-size targets: the antialiased poster against the aliased
// one, on all cores and on one, the memory of each type at 16384², and with
// deep the antialiased animation against its still picture.
void PrintSizeRows(int runs, const fs::path& dir, bool deep) {
  std::printf("\n| %-52s | %8s | %8s | %6s |\n|%s|%s|%s|%s|\n", "whole runs (default figure)", "wall s", "peak MB",
              "x base", std::string(54, '-').c_str(), std::string(10, '-').c_str(), std::string(10, '-').c_str(),
              std::string(8, '-').c_str());
  const std::string png = (dir / "poster.png").string(), bmp = (dir / "poster.bmp").string();
  const std::vector<std::string> poster = {"--size", "16384", "--depth", "10"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = poster;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const Process aliased = BestProcess(runs, with({"-o", png}));
  ProcessRow("16384, depth 10, aliased PNG, all cores", aliased, nullptr);
  ProcessRow("16384, depth 10, aliased BMP, all cores", BestProcess(runs, with({"-o", bmp})), &aliased);
  ProcessRow("16384, depth 10, antialiased PNG, all cores", BestProcess(runs, with({"--antialias", "-o", png})),
             &aliased);
  ProcessRow("16384, depth 10, antialiased PNG, one thread",
             BestProcess(1, with({"--antialias", "--threads", "1", "-o", png})), &aliased);
  if (!deep) return;
  const std::string still = (dir / "deep.png").string(), animation = (dir / "deep.webp").string();
  const Process s = BestProcess(1, {"--depth", "12", "--antialias", "-o", still});
  ProcessRow("depth 12 antialiased still, 400, all cores", s, nullptr);
  ProcessRow("depth 12 antialiased animation of 100 frames",
             BestProcess(1, {"--depth", "12", "--antialias", "--animate", "100", "-o", animation}), &s);
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = false, deep = false;
  for (int i = 1; i < argc; ++i) {
    quick = quick || std::string(argv[i]) == "--quick";
    deep = deep || std::string(argv[i]) == "--deep";
  }
  const int runs = quick ? 1 : 5;
  const fs::path dir = fs::temp_directory_path() / ("lsystem-picture-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string still = (dir / "still.png").string(), animation = (dir / "drawing.webp").string();
  std::printf("lsystem-picture-bench: best of %d; draw: measuring and drawing pass; after: frames, encoder, "
              "file; x still: draw over the still Draw's\n\n",
              runs);
  std::printf("| %-44s | %8s | %8s | %8s | %6s |\n|%s|%s|%s|%s|%s|\n", "workload (default figure, 400 x 400)", "draw s",
              "after s", "total s", "x still", std::string(46, '-').c_str(), std::string(10, '-').c_str(),
              std::string(10, '-').c_str(), std::string(10, '-').c_str(), std::string(8, '-').c_str());
  for (const char* threads : {"0", "1"}) {
    const std::string cores = std::string(threads) == "0" ? "all cores" : "one thread";
    const Timing s = Best(runs, {"--depth", "10", "--threads", threads, "-o", still});
    const Timing a = Best(runs, {"--depth", "10", "--threads", threads, "--animate", "100", "-o", animation});
    Row(("depth 10 still PNG, " + cores).c_str(), s, nullptr);
    Row(("depth 10 animation of 100 frames, " + cores).c_str(), a, &s);
    // A small canvas's strokes on every thread (few bands of rows to share).
    Row(("depth 10 antialiased still PNG, " + cores).c_str(),
        Best(runs, {"--depth", "10", "--threads", threads, "--antialias", "-o", still}), &s);
  }
  const Timing s7 = Best(runs, {"--depth", "7", "-o", still});
  Row("depth 7 still PNG", s7, nullptr);
  Row("depth 7 antialiased PNG, width 1.5",
      Best(runs, {"--depth", "7", "--antialias", "--line-width", "1.5", "-o", still}), &s7);
  Row("depth 7 antialiased animation of 100 frames",
      Best(runs, {"--depth", "7", "--antialias", "--animate", "100", "-o", animation}), &s7);
  PrintSizeRows(quick ? 1 : 2, dir, deep);
  fs::remove_all(dir);
  return 0;
}
