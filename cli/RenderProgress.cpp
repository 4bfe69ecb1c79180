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

}  // namespace

RenderProgress::~RenderProgress() {
  if (line_ && width_ > 0) *line_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
}

void RenderProgress::Pass(std::string name, std::uint64_t total) {
  pass_ = std::move(name);
  total_ = total;
  done_ = 0;
  nextLook_ = 0;
  passStart_ = Clock::now();
  if (line_) Look();
}

void RenderProgress::Look() {
  nextLook_ = done_ + StepsPerLook;
  const Clock::time_point now = Clock::now();
  if (now - start_ < quietStart_ || now - shown_ < redraw_) return;
  Show(now);
  shown_ = now;
}

void RenderProgress::Show(Clock::time_point now) {
  const double elapsed = std::chrono::duration<double>(now - passStart_).count();
  std::string text = std::string(ProgramName) + ": " + pass_;
  if (total_ > 0) {
    const double part = double(done_ < total_ ? done_ : total_) / double(total_);
    char percent[16];
    std::snprintf(percent, sizeof percent, " %3d%%", int(part * 100));
    text += percent;
    if (part > 0) text += ", " + Tr("%s left", {MinutesAndSeconds(elapsed * (1 - part) / part)});
  } else {
    text += ", " + MinutesAndSeconds(elapsed);
  }
  // Spaces over what is left of a longer line before.
  if (text.size() < width_) text += std::string(width_ - text.size(), ' ');
  width_ = text.size();
  *line_ << '\r' << text << std::flush;
}

}  // namespace cli
