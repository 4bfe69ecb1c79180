// lsystem-picture-bench: times the renderer's animation of the default figure
// (depth 10, 400 × 400, 100 frames) against the still Draw of the same figure,
// in the same run, on all cores and on one, and the Cairo still pictures.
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

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 && std::string(argv[1]) == "--quick" ? 1 : 5;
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
  }
  const Timing s7 = Best(runs, {"--depth", "7", "-o", still});
  Row("depth 7 still PNG", s7, nullptr);
  Row("depth 7 antialiased PNG, width 1.5", Best(runs, {"--depth", "7", "--antialias", "--line-width", "1.5", "-o", still}), &s7);
  Row("depth 7 antialiased animation of 100 frames",
      Best(runs, {"--depth", "7", "--antialias", "--animate", "100", "-o", animation}), &s7);
  fs::remove_all(dir);
  return 0;
}
