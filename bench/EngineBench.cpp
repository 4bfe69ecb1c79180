// lsystem-bench: times the engine on the workloads it is held to and prints
// each as a ratio to the limit of one pass, measured in the same run.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ReferenceTurtle.h"
#include "engine/Defaults.h"
#include "engine/DrawCommand.h"
#include "engine/DrawTarget.h"
#include "engine/Engine.h"
#include "engine/TokenProgram.h"
#include "engine/TurtleMath.h"
#include "engine/Walker.h"
#include "runtime/Bitmap8.h"
#include "runtime/Errors.h"
#include "runtime/LineMask.h"
#include "runtime/Random.h"

namespace {

using Clock = std::chrono::steady_clock;

// The clock is the steady one, so a change of the system time during a run does not enter the
// result.
double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Best of a few runs.
double Best(int runs, const std::function<double()>& run) {
  // The start value lies far above a real run time, so the first run replaces it; with runs at 0
  // it would be returned as it is. The minimum is kept because other load on the machine tends to
  // add time.
  double best = 1e300;
  for (int i = 0; i < runs; ++i) best = std::min(best, run());
  return best;
}

// The irreducible work of one pass, as tight as an exact loop gets: per move
// the two sequential extended adds stored as doubles and the box, with the
// displacements at hand in the order of the moves. Each start is the end
// before, so only the ends extend the box.
double LimitSeconds(std::uint64_t moves, double& sink) {
  struct Step {
    long double Dx, Dy;
  };
  std::vector<Step> sequence(4096);
  rtl::RandomGenerator random;
  // The cast cuts the random number to a whole k, and k times 0.628 is k tenths of a full turn: 3
  // gives 1.885 radians, or 108 degrees. The sines are taken here, before the clock starts, so the
  // timed loop has only adds and comparisons.
  for (Step& s : sequence) {
    const long double heading = int(random.Next() * 10) * 0.6283185307179586L;
    s = {engine::TurtleSin(heading), engine::TurtleCos(heading)};
  }
  const auto start = Clock::now();
  double x = 0, y = 0, maxX = -1e4, minX = 1e4, maxY = -1e4, minY = 1e4;
  // The sequence is run whole, so the loop goes past moves unless that is a multiple of 4096. For
  // 10000 moves it makes three rounds, 12288 steps, and the time returned is scaled by 10000 /
  // 12288.
  for (std::uint64_t done = 0; done < moves; done += sequence.size()) {
    for (const Step& s : sequence) {
      // The sum is formed in long double and rounded to double at each step, and the next step
      // starts from the rounded value. Adding in another order, or several steps at once, could
      // change the result, so the steps form one chain.
      x = static_cast<double>(x + s.Dx);
      y = static_cast<double>(y + s.Dy);
      maxX = std::max(maxX, x);
      maxY = std::max(maxY, y);
      minX = std::min(minX, x);
      minY = std::min(minY, y);
    }
  }
  const double seconds = Seconds(start);
  // The results go into sink, which main reads at its end; without a use the compiler could drop
  // the loop and the time would mean nothing.
  sink += x + y + maxX + minX + maxY + minY;
  // Per move of the pass, though the loop may have run a few more.
  return seconds * double(moves) / double((moves + sequence.size() - 1) / sequence.size() * sequence.size());
}

// The two sines a move with noise cannot avoid, with its two random numbers,
// over headings like the figure's (multiples of 36 degrees around 90).
double SinesSeconds(std::uint64_t moves, double& sink) {
  rtl::RandomGenerator random;
  const long double spread = 0.2L;
  long double headings[10];
  // Ten directions a tenth of a turn apart, from k = 0 at 90 - 180 = -90 degrees to k = 9 at 90 +
  // 144 = 234 degrees.
  for (int k = 0; k < 10; ++k) headings[k] = 1.5707963267948966L + (k - 5) * 0.6283185307179586L;
  long double sum = 0;
  const auto start = Clock::now();
  for (std::uint64_t i = 0; i < moves; ++i) {
    const long double heading = headings[i % 10];
    // Each sine gets its own random number, so the two cannot share one heading. A number of 0.75
    // turns the heading by 0.25 * 0.2 = 0.05 radians, and 0.5 leaves it alone.
    const double r1 = random.Next();
    sum += engine::TurtleSin(heading + (r1 - 0.5L) * spread);
    const double r2 = random.Next();
    sum += engine::TurtleCos(heading + (r2 - 0.5L) * spread);
  }
  const double seconds = Seconds(start);
  sink += double(sum);
  return seconds;
}

// The yardstick of figures whose headings never repeat: the limit's loop
// with one fresh fsin and fcos per move, on a heading that turns every move.
double FreshSinesSeconds(std::uint64_t moves, double& sink) {
  const auto start = Clock::now();
  double x = 0, y = 0, heading = 0, maxX = -1e4, minX = 1e4, maxY = -1e4, minY = 1e4;
  for (std::uint64_t i = 0; i < moves; ++i) {
    // The heading is not brought back into one turn: after ten moves it is about 6.28 larger
    // instead of back at its first value. Each move therefore has a new argument, and no sine can
    // be reused from an earlier one.
    heading = static_cast<double>(heading + 0.6283185307179586L);
    x = static_cast<double>(x + engine::TurtleSin(heading));
    y = static_cast<double>(y + engine::TurtleCos(heading));
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
    minX = std::min(minX, x);
    minY = std::min(minY, y);
  }
  const double seconds = Seconds(start);
  sink += x + y + maxX + minX + maxY + minY;
  return seconds;
}

// Resident memory of this process now, in MB.
double ResidentMB() {
  // Linux reports the VmRSS line in kB. The scan matches no other line and leaves kb alone there,
  // so the result is 0 when the line is absent, just as when the file cannot be opened.
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmRSS: %ld", &kb) == 1) break;
  std::fclose(status);
  return kb / 1024.0;
}

// A Draw on all cores stopped after each of the given times, with the resident
// memory just before each stop: a figure whose memory is bounded stays flat.
std::vector<double> MemoryOverTime(const engine::DrawFields& fields, const std::vector<double>& seconds) {
  std::vector<double> resident;
  for (const double wait : seconds) {
    // Each wait gets a Draw of its own from the beginning, so the values are not samples of one
    // run. The flag lives outside the thread, which holds a reference to it until the join below.
    std::atomic<bool> stop{false};
    std::thread draw([&] {
      engine::Engine e;
      e.Stop = &stop;
      rtl::Bitmap8 canvas(400, 400);
      engine::BitmapTarget target(canvas);
      try {
        // A stopped Draw leaves by throwing EAbort, which is the expected end here. Another
        // exception would escape the thread function and terminate the program.
        engine::RunDrawCommand(e, target, fields);
      } catch (const rtl::EAbort&) {
      }
    });
    std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    // Read before the flag is set, because a stopped Draw gives its memory back. The figure must
    // be large enough to be still drawing after the longest wait, or the reading says nothing
    // about it.
    resident.push_back(ResidentMB());
    stop = true;
    // Joined within the round: the thread uses this round's flag, and a Draw still running would
    // add its memory to the next reading.
    draw.join();
  }
  return resident;
}

// One timed Draw. Seconds is the wall time taken around the whole command, while Stats holds what
// the engine itself reports, such as the moves and the time of each pass.
struct DrawRun {
  engine::DrawStats Stats;
  double Seconds;
};

// Runs one Draw on an engine and a canvas of its own, both built before the clock starts, so that
// no run begins with the picture or the settings of another. The rows call a thread count of 0 all
// cores.
DrawRun Draw(engine::DrawFields fields, unsigned threads = 0) {
  engine::Engine e;
  e.Threads = threads;
  e.Settings.LineColor = engine::DefaultLineColor;
  rtl::Bitmap8 canvas(400, 400);
  engine::BitmapTarget target(canvas);
  const auto start = Clock::now();
  const engine::DrawStats stats = engine::RunDrawCommand(e, target, fields);
  return {stats, Seconds(start)};
}

// A canvas of a bit a pixel, as the renderer draws on above 2048 x 2048, with
// the figure scaled to it.
class BitsTarget final : public engine::DrawTarget {
 public:
  explicit BitsTarget(int size) : mask_(size, size, true, engine::DefaultLineColor) {}
  // The mask gets its one colour when it is built, so a pen colour has no effect here; RepaintNow
  // is empty too, as nothing is on a screen.
  void SetPenColor(rtl::TColor) override {}
  void Polyline(int x1, int y1, int x2, int y2) override { mask_.Polyline(x1, y1, x2, y2); }
  void RepaintNow() override {}
  // Keeps the proportions 380 and 10 to a side of 400: a side of 4096 gives 3891.2 and 102.4. The
  // long double constants keep the fractions that integer division would cut off.
  engine::FitFrame Fit() const override { return {mask_.Width() * 380.0L / 400, mask_.Width() * 10.0L / 400}; }
  engine::BitGrid DirectBits() override { return {mask_.Words(), mask_.Width(), mask_.Height(), mask_.WordsPerRow()}; }

 private:
  rtl::LineMask mask_;
};

// The counterpart of Draw for a square bit canvas; the mask is allocated before the clock starts,
// so its cost stays out of the time.
DrawRun DrawOnBits(engine::DrawFields fields, int size, unsigned threads) {
  engine::Engine e;
  e.Threads = threads;
  e.Settings.LineColor = engine::DefaultLineColor;
  BitsTarget target(size);
  const auto start = Clock::now();
  const engine::DrawStats stats = engine::RunDrawCommand(e, target, fields);
  return {stats, Seconds(start)};
}

// The figure the window starts with, changed only in depth and noise. The noise is passed as text
// because the engine takes the fields as they would be typed.
engine::DrawFields Fields(int depth, const char* noise = "0.0") {
  engine::DrawFields fields = engine::DefaultFields();
  fields.Depth = depth;
  fields.Edit[3] = noise;
  return fields;
}

// One measuring pass of an interpreter on the engine state a Draw sets up.
template <typename Pass>
double PassSeconds(const engine::DrawFields& fields, Pass pass, std::uint64_t& moves) {
  engine::Engine e;
  e.Rules.Reset();
  // Fields 5 to 9 are the five rule lines; field 4, the axiom, is lowered and passed on separately
  // below.
  for (int i = 5; i < 10; ++i) e.Rules.ApplyRuleLine(fields.Edit[std::size_t(i)]);
  // The turn angle in field 1 is typed in degrees and stored in radians, so "36" becomes 0.628.
  // The start angle in field 0 goes in as typed and is converted only for the turtle's state.
  e.Settings = {
      engine::DefaultLineColor,  std::stod(fields.Edit[0]), std::stod(fields.Edit[1]) * 3.14159265358979323846 / 180,
      std::stod(fields.Edit[2]), std::stod(fields.Edit[3]), 0};
  e.Box.Reset();
  e.Turtle = {0, 0, std::stod(fields.Edit[0]) * 3.14159265358979323846 / 180, 1.0};
  rtl::Bitmap8 canvas(400, 400);
  engine::BitmapTarget target(canvas);
  const std::string axiom = engine::LowerCaseAscii(fields.Edit[4]);
  // The rules, the canvas and the axiom are ready by now, so the time covers the pass alone.
  const auto start = Clock::now();
  moves = pass(e, target, fields.Depth, axiom);
  return Seconds(start);
}

std::uint64_t PlainPass(engine::Engine& e, engine::DrawTarget& target, int depth, const std::string& axiom) {
  reference::ReferenceTurtle turtle(e, target);
  // The last argument chooses the pass: true measures, and false, as in PlainDrawSeconds, draws.
  turtle.RunTurtle(depth, axiom, true);
  return turtle.Moves();
}

// The plain interpreter's drawing pass, timed after its untimed measuring pass.
double PlainDrawSeconds(const engine::DrawFields& fields) {
  engine::Engine e;
  e.Rules.Reset();
  for (int i = 5; i < 10; ++i) e.Rules.ApplyRuleLine(fields.Edit[std::size_t(i)]);
  e.Settings = {
      engine::DefaultLineColor,  std::stod(fields.Edit[0]), std::stod(fields.Edit[1]) * 3.14159265358979323846 / 180,
      std::stod(fields.Edit[2]), std::stod(fields.Edit[3]), 0};
  e.Box.Reset();
  const engine::TurtleState start{0, 0, std::stod(fields.Edit[0]) * 3.14159265358979323846 / 180, 1.0};
  rtl::Bitmap8 canvas(400, 400);
  engine::BitmapTarget target(canvas);
  const std::string axiom = engine::LowerCaseAscii(fields.Edit[4]);
  e.Turtle = start;
  reference::ReferenceTurtle(e, target).RunTurtle(fields.Depth, axiom, true);
  // The drawing pass must begin where the measuring pass began, so the turtle is put back. The box
  // is left alone, so that drawing finds what measuring stored in it.
  e.Turtle = start;
  const auto begin = Clock::now();
  reference::ReferenceTurtle(e, target).RunTurtle(fields.Depth, axiom, false);
  return Seconds(begin);
}

// The token program is built inside the timed call, so its cost counts as part of the walk.
std::uint64_t WalkerPass(engine::Engine& e, engine::DrawTarget& target, int depth, const std::string& axiom) {
  const engine::TokenProgram program(e.Rules, axiom);
  engine::FrameStack frames{engine::CallFrame(program, engine::TokenProgram::AxiomText, depth)};
  return engine::Walker(e, target, true).Run(program, frames).Moves;
}

std::uint64_t EnginePass(engine::Engine& e, engine::DrawTarget& target, int depth, const std::string& axiom) {
  return engine::RunTurtleCounted(e, target, depth, axiom, true).Moves;
}

void Row(const char* name, std::uint64_t moves, double seconds, double limitPerMove, double plainPerMove,
         const char* target) {
  const double perMove = seconds / double(moves) * 1e9;
  std::printf("| %-52s | %11llu | %8.3f | %8.2f | %7.2f | %9s | %s |\n", name, static_cast<unsigned long long>(moves),
              seconds, perMove, perMove / limitPerMove,
              plainPerMove > 0 ? std::to_string(plainPerMove / perMove).substr(0, 7).c_str() : "", target);
}

}  // namespace

int main(int argc, char** argv) {
  // The switch counts only as the first argument. It leaves out the depth 14 Draws and makes
  // several of the later figures shallower.
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  double sink = 0;
  std::printf("lsystem-bench: %u cores; sine: x87 fsin/fcos below 2^63, sinl/cosl beyond\n\n",
              std::thread::hardware_concurrency());

  // Depth 14 first, so that the peak memory is its own.
  DrawRun deep{}, deepTwo{}, deepSingle{};
  long deepPeak = 0;
  if (!quick) {
    deep = Draw(Fields(14));
    deepTwo = Draw(Fields(14), 2);
    deepSingle = Draw(Fields(14), 1);
    // ru_maxrss is the highest resident size the process has had, in kB on Linux, and it does not
    // fall again. It covers all three Draws above and is read now because a later workload could
    // raise it.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    deepPeak = usage.ru_maxrss;
  }

  // The fastest run is kept as a whole, so the pass times in its Stats belong to the same Draw as
  // its Seconds and are not minimums of their own.
  const DrawRun d10 = [] {
    DrawRun best = Draw(Fields(10));
    for (int i = 0; i < 2; ++i) {
      const DrawRun run = Draw(Fields(10));
      if (run.Seconds < best.Seconds) best = run;
    }
    return best;
  }();
  const DrawRun single10 = [] {
    DrawRun best = Draw(Fields(10), 1);
    for (int i = 0; i < 2; ++i) {
      const DrawRun run = Draw(Fields(10), 1);
      if (run.Seconds < best.Seconds) best = run;
    }
    return best;
  }();
  const std::uint64_t moves10 = d10.Stats.Moves;
  // The limit is timed over the same number of moves as the depth 10 Draw. Its cost per move is
  // then the divisor for the rows below, also for figures with other move counts.
  const double limit = Best(3, [&] { return LimitSeconds(moves10, sink); });
  const double limitPerMove = limit / double(moves10) * 1e9;

  // The plain recursive interpreter, at depth 8 to keep the run short.
  std::uint64_t plainMoves = 0;
  // The cost per move is what carries over from this shallow run to the rows of other depths, not
  // the total time.
  const double plain = PassSeconds(Fields(8), PlainPass, plainMoves);
  const double plainPerMove = plain / double(plainMoves) * 1e9;

  std::printf("| %-52s | %11s | %8s | %8s | %7s | %9s | %s |\n", "workload", "moves", "seconds", "ns/move", "x limit",
              "x faster", "target");
  std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", std::string(54, '-').c_str(), std::string(13, '-').c_str(),
              std::string(10, '-').c_str(), std::string(10, '-').c_str(), std::string(9, '-').c_str(),
              std::string(11, '-').c_str(), std::string(8, '-').c_str());
  Row("limit of one pass (1 thread)", moves10, limit, limitPerMove, 0, "");
  Row("plain interpreter, measuring, depth 8", plainMoves, plain, limitPerMove, 0, "");
  Row("measuring pass, depth 10, 1 thread", moves10, single10.Stats.MeasureSeconds, limitPerMove, plainPerMove,
      "<= 1.3");
  Row("measuring pass, depth 10, all cores", moves10, d10.Stats.MeasureSeconds, limitPerMove, plainPerMove, "");
  // A full Draw goes through the figure twice, so the plain cost is doubled to compare two passes
  // with two. The limit stays that of one pass, which is why the target names its 2 passes.
  Row("full Draw (both passes, raster), depth 10, 1 thread", moves10, single10.Seconds, limitPerMove, plainPerMove * 2,
      "<= 1.5 (2 passes)");
  Row("full Draw (both passes, raster), depth 10, all cores", moves10, d10.Seconds, limitPerMove, plainPerMove * 2, "");

  // The window's default depth: threads must not make it slower.
  auto best5 = [](unsigned threads) {
    // A Draw this short is easily distorted by thread starts and scheduling; the fastest of 21
    // runs filters most of that out.
    DrawRun best = Draw(Fields(5), threads);
    for (int i = 0; i < 20; ++i) {
      const DrawRun run = Draw(Fields(5), threads);
      if (run.Seconds < best.Seconds) best = run;
    }
    return best;
  };
  const DrawRun single5 = best5(1), all5 = best5(0);
  Row("full Draw, depth 5, 1 thread", single5.Stats.Moves, single5.Seconds, limitPerMove, plainPerMove * 2, "");
  Row("full Draw, depth 5, all cores", all5.Stats.Moves, all5.Seconds, limitPerMove, plainPerMove * 2, "<= 1 thread");
  // The window's everyday depths, best of a few.
  for (const int depth : {6, 7, 8}) {
    for (const unsigned threads : {1u, 0u}) {
      DrawRun best = Draw(Fields(depth), threads);
      for (int i = 0; i < 6; ++i) {
        const DrawRun run = Draw(Fields(depth), threads);
        if (run.Seconds < best.Seconds) best = run;
      }
      const std::string name =
          "full Draw, depth " + std::to_string(depth) + (threads == 1 ? ", 1 thread" : ", all cores");
      Row(name.c_str(), best.Stats.Moves, best.Seconds, limitPerMove, plainPerMove * 2,
          threads == 1 ? "" : "<= 1 thread");
    }
  }

  const DrawRun noisy = Draw(Fields(10, "0.1"));
  const DrawRun noisySingle = Draw(Fields(10, "0.1"), 1);
  // The sines run on one thread over the same number of moves, and half of a Draw's time stands
  // for one of its two passes. For the Draw on all cores the ratio can therefore drop below 1.
  const double sines = Best(2, [&] { return SinesSeconds(noisy.Stats.Moves, sink); });
  Row("two sines per move (1 thread), depth 10", noisy.Stats.Moves, sines, limitPerMove, 0, "");
  Row("Noise 0.1, one pass, depth 10, 1 thread", noisy.Stats.Moves, noisySingle.Seconds / 2, limitPerMove, plainPerMove,
      "");
  std::printf("|   %-50s | %11s | %8s | %8s | %7.2f | %9s | %s |\n", "ratio to the two sines", "", "", "",
              noisySingle.Seconds / 2 / sines, "", "");
  const DrawRun noisyTwo = Draw(Fields(10, "0.1"), 2);
  Row("Noise 0.1, one pass, depth 10, 2 threads", noisyTwo.Stats.Moves, noisyTwo.Seconds / 2, limitPerMove,
      plainPerMove, "<= 12");
  Row("Noise 0.1, one pass, depth 10, all cores", noisy.Stats.Moves, noisy.Seconds / 2, limitPerMove, plainPerMove,
      "<= 2");
  std::printf("|   %-50s | %11s | %8s | %8s | %7.2f | %9s | %s |\n", "ratio to the two sines", "", "", "",
              noisy.Seconds / 2 / sines, "", "<= 1.5");

  // Turns everywhere, a move now and then.
  engine::DrawFields turns = engine::DefaultFields();
  turns.Edit[4] = "a";
  // An a yields three more a's, one b and twelve turns, and a b yields one f among twelve turns,
  // so there are roughly 24 turns for each f. Within each rule the turns cancel out.
  turns.Edit[5] = "a=+-+-a++--a-+[b]+-a";
  turns.Edit[6] = "b=++--+-+-f--++";
  turns.Edit[7] = turns.Edit[8] = turns.Edit[9] = "";
  turns.Depth = 12;
  std::uint64_t turnMoves = 0, walkerMoves = 0;
  const double turnFast = PassSeconds(turns, EnginePass, turnMoves);
  const double turnWalker = PassSeconds(turns, WalkerPass, walkerMoves);
  Row("turn-heavy, measuring, depth 12: engine", turnMoves, turnFast, limitPerMove, 0, "");
  Row("turn-heavy, measuring, depth 12: token walk", walkerMoves, turnWalker, limitPerMove, 0, "");
  std::printf("|   %-50s | %11s | %8s | %8s | %7s | %9.1f | %s |\n", "engine faster than the token walk by", "", "", "",
              "", turnWalker / turnFast, "gains");

  // Turns that lead to no move, and a real turn-heavy figure whose headings
  // drift: a Koch curve with redundant turns.
  auto system = [](const char* axiom, const std::string& rule, const char* turn, int depth) {
    // Builds a figure of one rule. The other four rule fields are emptied so that no default rule
    // stays active, while the start angle, the step change and the noise keep their defaults.
    engine::DrawFields fields = engine::DefaultFields();
    fields.Edit[1] = turn;
    fields.Edit[4] = axiom;
    fields.Edit[5] = rule;
    fields.Edit[6] = fields.Edit[7] = fields.Edit[8] = fields.Edit[9] = "";
    fields.Depth = depth;
    return fields;
  };
  // These figures have no moves, so Row, which divides by the moves, cannot print them; the
  // segment count is shown instead. Written out, the second rule reaches 5^14, about 6.1 billion
  // a's, far too many to visit one by one within the second.
  for (const auto& [name, fields] :
       {std::pair{"a = 500 x +a, depth 14, full Draw, 1 thread",
                  system("a", "a=" + std::string(500, '+') + "a", "36", 14)},
        std::pair{"a = +a+a+a+a+a, depth 14, full Draw, 1 thread", system("a", "a=+a+a+a+a+a", "36", 14)}}) {
    const DrawRun run = Draw(fields, 1);
    std::printf("| %-52s | %11llu | %8.3f | %8s | %7s | %9s | %s |\n", name,
                static_cast<unsigned long long>(run.Stats.Segments), run.Seconds, "", "", "", "< 1 s, 0 segments");
  }
  // The rule holds four f's, so each level of depth has about four times the moves, and the quick
  // run, two levels shallower, about a sixteenth of them.
  const engine::DrawFields koch = system("f", "f=+-f2+-f3-+2-3+-f+-+-+f-+", "60", quick ? 10 : 12);
  const DrawRun kochSingle = Draw(koch, 1), kochAll = Draw(koch, 0);
  Row("Koch with redundant turns, full Draw, 1 thread", kochSingle.Stats.Moves, kochSingle.Seconds, limitPerMove, 0,
      "<= 1.5");
  Row("Koch with redundant turns, full Draw, all cores", kochAll.Stats.Moves, kochAll.Seconds, limitPerMove, 0, "");

  // Headings that never repeat, or drift by rounding, against the yardstick
  // of a measuring pass that pays one fresh fsin and fcos per move plus the
  // plain interpreter's drawing pass.
  const engine::DrawFields square = system("f", "f=f+f+f+f", "36", quick ? 9 : 11);
  const engine::DrawFields kochDrift = system("f", "f=+-f2+-f3-+2-3+-f+-+-+f-+", "60", quick ? 10 : 12);
  for (const auto& [figure, fields] :
       {std::pair{"f=f+f+f+f at 36", square}, std::pair{"Koch, redundant turns", kochDrift}}) {
    // The first figure only turns one way: each use of its rule ends 3 * 36 = 108 degrees further
    // on, and nothing undoes it. Both parts of the yardstick run on one thread, so the ratio is
    // taken for single, while all only gets a row.
    const DrawRun single = Draw(fields, 1), all = Draw(fields, 0);
    const double sinesPass = Best(2, [&] { return FreshSinesSeconds(single.Stats.Moves, sink); });
    const double yardstick = sinesPass + PlainDrawSeconds(fields);
    const std::string depth = ", depth " + std::to_string(fields.Depth);
    Row((std::string(figure) + depth + ": fresh sines + plain drawing").c_str(), single.Stats.Moves, yardstick,
        limitPerMove, 0, "");
    Row((std::string(figure) + depth + ", full Draw, 1 thread").c_str(), single.Stats.Moves, single.Seconds,
        limitPerMove, 0, "");
    Row((std::string(figure) + depth + ", full Draw, all cores").c_str(), all.Stats.Moves, all.Seconds, limitPerMove, 0,
        "");
    std::printf("|   %-50s | %11s | %8s | %8s | %7.2f | %9s | %s |\n", "1 thread over the yardstick", "", "", "",
                single.Seconds / yardstick, "", "<= 1.5");
  }
  // Eight f's replace each one, so the two levels less of the quick run cut the moves to about
  // 1/64.
  engine::DrawFields bush = system("f", "f=ff+[+f-f-f]-[-f+f+f]", "22.5", quick ? 8 : 10);
  bush.Edit[0] = "0";
  for (const unsigned threads : {1u, 0u}) {
    const DrawRun run = Draw(bush, threads);
    const std::string name = std::string("plant-bush, full Draw, depth ") + (quick ? "8" : "10") +
                             (threads == 1 ? ", 1 thread" : ", all cores");
    Row(name.c_str(), run.Stats.Moves, run.Seconds, limitPerMove, 0, "");
  }

  // A curve without groups: its measuring pass runs in order on one thread.
  engine::DrawFields hilbert = system("x", "x=+yf-xfx-fy+", "90", quick ? 10 : 12);
  // The two rules call each other, and system fills only the first, so the second is added here.
  // Each holds four curve letters and three f's: one rewrite gives 3 f's, two give 4 * 3 + 3 = 15,
  // and n give 4^n - 1.
  hilbert.Edit[6] = "y=-xf+yfy+fx-";
  const DrawRun hilbertRun = Draw(hilbert, 1);
  Row(quick ? "Hilbert curve, measuring pass, depth 10, 1 thread" : "Hilbert curve, measuring pass, depth 12, 1 thread",
      hilbertRun.Stats.Moves, hilbertRun.Stats.MeasureSeconds, limitPerMove, 0, "");

  // Above 2048 x 2048 the renderer's canvas holds a bit a pixel.
  const std::vector<unsigned> bitsThreads = quick ? std::vector<unsigned>{0u} : std::vector<unsigned>{1u, 0u};
  for (const unsigned threads : bitsThreads) {
    // At one bit a pixel the 4096 x 4096 canvas takes 2 MB.
    const DrawRun run = DrawOnBits(Fields(quick ? 10 : 12), 4096, threads);
    const std::string name = std::string("canvas 4096 x 4096 (a bit a pixel), full Draw, depth ") +
                             (quick ? "10" : "12") + (threads == 1 ? ", 1 thread" : ", all cores");
    Row(name.c_str(), run.Stats.Moves, run.Seconds, limitPerMove, 0, threads == 1 ? "" : "<= 3.0");
  }

  // Noise on a figure without brackets: no group becomes a task, so threads
  // can only compute the sines of the recorded moves ahead of the adds.
  engine::DrawFields bare = system("f", "f=f+f--f+f", "60", quick ? 9 : 11);
  bare.Edit[3] = "0.1";
  for (const auto& [name, threads] : {std::pair{"Noise 0.1, no brackets, one pass, depth 11, 1 thread", 1u},
                                      std::pair{"Noise 0.1, no brackets, one pass, depth 11, 2 threads", 2u},
                                      std::pair{"Noise 0.1, no brackets, one pass, depth 11, all cores", 0u}}) {
    const DrawRun run = Draw(bare, threads);
    Row(name, run.Stats.Moves, run.Seconds / 2, limitPerMove, 0, "");
  }

  // Five rules of about 110 characters full of brackets, at depth 14: a Draw
  // of hours, whose memory must not grow with the work done.
  engine::DrawFields brackets = system(
      "a",
      "a=f[+b]f[-c]fd[+f[-e]f]f[+a[-b]]f+[c]f[-d[+e]]f[+a]f-[b]f[+c[-d]]f+[e]f[-a[+b]]f[c]f+[-d]f[+e[-a]]f[b]f[-c]",
      "25", 14);
  // system left these four rule fields empty, and the first rule already uses the letters b to e.
  // Each of the five rules contains all five letters, so every rule leads back to all the others
  // within one level.
  brackets.Edit[6] =
      "b=f[+a]f[-c]fd[+f[-e]f]f[+b[-a]]f+[c]f[-d[+e]]f[+b]f-[a]f[+c[-d]]f+[e]f[-b[+a]]f[c]f+[-d]f[+e[-b]]f[a]f[-c]";
  brackets.Edit[7] =
      "c=f[-a]f[+d]fe[-f[+b]f]f[-c[+a]]f-[d]f[+e[-b]]f[-c]f+[a]f[-d[+e]]f+[b]f[+c[-a]]f[d]f-[+e]f[-b[+c]]f[a]f[+d]";
  brackets.Edit[8] =
      "d=f[+e]f[-a]fb[+f[-c]f]f[+d[-e]]f+[a]f[-b[+c]]f[+d]f-[e]f[+a[-b]]f+[c]f[-d[+e]]f[a]f+[-b]f[+c[-d]]f[e]f[-a]";
  brackets.Edit[9] =
      "e=f[-b]f[+c]fa[-f[+d]f]f[-e[+b]]f-[c]f[+a[-d]]f[-e]f+[b]f[-c[+a]]f-[d]f[+e[-b]]f[c]f-[+a]f[-d[+e]]f[b]f[+c]";
  brackets.Edit[2] = "0.9";
  // The second wait is ten times the first, or four times in the quick run, so memory that grew
  // with the work would show clearly. The report below repeats the waits as numbers and reads
  // exactly these two entries, so change them together.
  const std::vector<double> memory =
      MemoryOverTime(brackets, quick ? std::vector<double>{1, 4} : std::vector<double>{2, 20});
  std::printf("| %-52s | %11s | %8s | %8s | %7s | %9s | %s |\n", "bracket-heavy, depth 14, all cores: memory", "", "",
              "", "", "", "flat");
  std::printf("|   resident after %4.0f s: %5.1f MB, after %4.0f s: %5.1f MB %*s|\n", quick ? 1.0 : 2.0, memory[0],
              quick ? 4.0 : 20.0, memory[1], 55, "");

  // These Draws ran first but are printed last, because their rows need the limit and the plain
  // cost measured since. In a quick run they stayed empty, with 0 moves, which Row could not
  // divide by.
  if (!quick) {
    Row("full Draw, depth 14, 1 thread", deepSingle.Stats.Moves, deepSingle.Seconds, limitPerMove, plainPerMove * 2,
        "<= 15 s");
    Row("full Draw, depth 14, 2 threads", deepTwo.Stats.Moves, deepTwo.Seconds, limitPerMove, plainPerMove * 2,
        "near 1 thread");
    Row("full Draw, depth 14, all cores", deep.Stats.Moves, deep.Seconds, limitPerMove, plainPerMove * 2, "<= 5 s");
    std::printf("\ndepth 14: %.1f s (measuring %.1f s, drawing %.1f s), peak memory %.1f MB (target < 64 MB)\n",
                deep.Seconds, deep.Stats.MeasureSeconds, deep.Stats.DrawSeconds, deepPeak / 1024.0);
  }
  std::printf("\nx limit: time per move over the limit's; x faster: the plain interpreter's time per move"
              " (per pass) over this one's.\n");
  // This test makes the sums of the timed loops count as used. A match would print one blank and
  // change nothing else.
  if (sink == 12345.678) std::printf(" ");
  return 0;
}
