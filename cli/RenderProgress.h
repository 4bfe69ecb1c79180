// The line on standard error that tells how far a long render has come: the
// pass, its percent and the time it still needs, redrawn in place. It shows
// only where it is given a terminal's stream, and only once the render has
// taken two seconds; short renders and scripts see nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>

#include "engine/PassProgress.h"

namespace cli {

class RenderProgress {
 public:
  using Clock = std::chrono::steady_clock;
  using ClockNow = Clock::time_point (*)();

  // line: where the line goes (a terminal), nullptr for none. Renders
  // quicker than quietStart never show it; it is redrawn at most once every
  // redraw. now: the clock.
  explicit RenderProgress(std::ostream* line, std::chrono::milliseconds quietStart = std::chrono::seconds(2),
                          std::chrono::milliseconds redraw = std::chrono::milliseconds(200), ClockNow now = Clock::now)
      : line_(line), quietStart_(quietStart), redraw_(redraw), now_(now), start_(now()), passStart_(start_) {}
  ~RenderProgress();  // clears the line
  RenderProgress(const RenderProgress&) = delete;
  RenderProgress& operator=(const RenderProgress&) = delete;

  bool Shown() const { return line_ != nullptr; }
  std::chrono::milliseconds Redraw() const { return redraw_; }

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

  // While a pass that counts no steps of its own runs, or the engine
  // measures, the line shows the engine's pass that passes reports instead:
  // measuring or drawing, its moves made of all it has.
  void Follow(const engine::PassProgress* passes);
  // Redraws the line from the engine's pass as it stands; another thread
  // calls it every redraw while the engine works. force: at once.
  void LookAtPasses(bool force = false);

 private:
  void Look();
  void ShowIfDue(Clock::time_point now, bool force);
  void Show(Clock::time_point now);
  void NoteEnginePass(Clock::time_point now);
  bool EngineShown() const;
  std::string EnginePassText(Clock::time_point now) const;

  std::ostream* line_;
  std::chrono::milliseconds quietStart_, redraw_;
  ClockNow now_;
  std::mutex lock_;  // over what follows but done_ and nextLook_, which only Step's thread touches
  Clock::time_point start_, passStart_, shown_{};
  std::string pass_;
  std::uint64_t total_ = 0;
  std::size_t width_ = 0;  // of the line last shown
  const engine::PassProgress* passes_ = nullptr;
  engine::PassProgress::Reading reading_;  // the engine's pass noted last
  std::uint64_t seenPass_ = 0;             // the pass whose start was seen, at enginePassStart_
  Clock::time_point enginePassStart_{};
  std::uint64_t done_ = 0, nextLook_ = 0;
};

}  // namespace cli
