// The line on standard error that tells how far a long render has come: the
// pass, its percent and the time it still needs, redrawn in place. It shows
// only where it is given a terminal's stream, and only once the render has
// taken two seconds; short renders and scripts see nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace cli {

class RenderProgress {
 public:
  // line: where the line goes (a terminal), nullptr for none. Renders
  // quicker than quietStart never show it; it is redrawn at most once every
  // redraw.
  explicit RenderProgress(std::ostream* line, std::chrono::milliseconds quietStart = std::chrono::seconds(2),
                          std::chrono::milliseconds redraw = std::chrono::milliseconds(200))
      : line_(line), quietStart_(quietStart), redraw_(redraw) {}
  ~RenderProgress();  // clears the line
  RenderProgress(const RenderProgress&) = delete;
  RenderProgress& operator=(const RenderProgress&) = delete;

  bool Shown() const { return line_ != nullptr; }

  // A pass of total steps starts (0: unknown, shown without percent).
  void Pass(std::string name, std::uint64_t total);
  // One step of the pass; looks at the clock only now and then, so that it
  // may be called once per segment.
  void Step() {
    if (line_ && ++done_ >= nextLook_) Look();
  }
  void StepTo(std::uint64_t done) {
    if (!line_) return;
    done_ = done;
    Look();
  }

 private:
  using Clock = std::chrono::steady_clock;
  void Look();
  void Show(Clock::time_point now);

  std::ostream* line_;
  std::chrono::milliseconds quietStart_, redraw_;
  Clock::time_point start_ = Clock::now(), passStart_ = start_, shown_{};
  std::string pass_;
  std::uint64_t total_ = 0, done_ = 0, nextLook_ = 0;
  std::size_t width_ = 0;  // of the line last shown
};

}  // namespace cli
