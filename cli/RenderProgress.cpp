#include "cli/RenderProgress.h"

#include <cstdio>

#include "cli/Messages.h"
#include "cli/RenderOptions.h"

namespace cli {

namespace {

// Steps between looks at the clock: a segment costs well under a microsecond.
constexpr std::uint64_t StepsPerLook = 1 << 16;

std::string MinutesAndSeconds(double seconds) {
  const long whole = long(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

// name, then done of total as a percent and the time left at the pace of
// elapsed seconds so far; without a total, the time taken.
std::string PassText(const std::string& name, std::uint64_t done, std::uint64_t total, double elapsed) {
  std::string text = std::string(ProgramName) + ": " + name;
  if (total == 0) return text + ", " + MinutesAndSeconds(elapsed);
  const double part = double(done < total ? done : total) / double(total);
  char percent[16];
  std::snprintf(percent, sizeof percent, " %3d%%", int(part * 100));
  text += percent;
  if (part > 0) text += ", " + Tr("%s left", {MinutesAndSeconds(elapsed * (1 - part) / part)});
  return text;
}

double Seconds(RenderProgress::Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

RenderProgress::~RenderProgress() {
  const std::lock_guard<std::mutex> hold(lock_);
  if (line_ && width_ > 0) *line_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
}

void RenderProgress::Pass(std::string name, std::uint64_t total) {
  done_ = 0;
  nextLook_ = 0;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    pass_ = std::move(name);
    total_ = total;
    passStart_ = now_();
  }
  if (line_) Look();
}

void RenderProgress::Follow(const engine::PassProgress* passes) {
  const std::lock_guard<std::mutex> hold(lock_);
  passes_ = passes;
}

void RenderProgress::Look() {
  nextLook_ = done_ + StepsPerLook;
  const std::lock_guard<std::mutex> hold(lock_);
  ShowIfDue(now_(), false);
}

void RenderProgress::LookAtPasses(bool force) {
  if (!line_) return;
  const std::lock_guard<std::mutex> hold(lock_);
  const Clock::time_point now = now_();
  NoteEnginePass(now);
  // A pass that counts its own steps shows them as they come.
  if (EngineShown()) ShowIfDue(now, force);
}

// The engine's pass shows where the job's counts nothing, and while the
// engine measures, which no job counts.
bool RenderProgress::EngineShown() const {
  return reading_.Pass != 0 && (total_ == 0 || reading_.Of == engine::PassProgress::Kind::Measuring);
}

// The engine's pass as it stands, and when it was first seen.
void RenderProgress::NoteEnginePass(Clock::time_point now) {
  if (!passes_) return;
  reading_ = passes_->Read();
  if (reading_.Pass == seenPass_) return;
  seenPass_ = reading_.Pass;
  enginePassStart_ = now;
}

void RenderProgress::ShowIfDue(Clock::time_point now, bool force) {
  if (now - start_ < quietStart_ || (!force && now - shown_ < redraw_)) return;
  Show(now);
  shown_ = now;
}

void RenderProgress::Show(Clock::time_point now) {
  const double passSeconds = Seconds(now - passStart_);
  std::string text = EngineShown() ? EnginePassText(now) : PassText(pass_, done_, total_, passSeconds);
  // Spaces over what is left of a longer line before.
  if (text.size() < width_) text += std::string(width_ - text.size(), ' ');
  width_ = text.size();
  *line_ << '\r' << text << std::flush;
}

// The engine's pass last noted, timed from when it was first seen.
std::string RenderProgress::EnginePassText(Clock::time_point now) const {
  const bool measuring = reading_.Of == engine::PassProgress::Kind::Measuring;
  return PassText(measuring ? Tr("measuring") : Tr("drawing"), reading_.Done, reading_.Total,
                  Seconds(now - enginePassStart_));
}

}  // namespace cli
