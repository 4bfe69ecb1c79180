#include "toolkit/Timer.h"

#include <exception>
#include <utility>

#include "toolkit/Form.h"

namespace tk {

TTimer::TTimer(QObject* owner) : QObject(owner) {
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

void TTimer::SetInterval(int milliseconds) {
  interval_ = milliseconds;
  Update();
}

void TTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Update();
}

void TTimer::SetOnTimer(std::function<void()> onTimer) {
  onTimer_ = std::move(onTimer);
  Update();
}

// Like the classic timer: it only counts while enabled, with an interval and
// a callback, and any change starts the countdown afresh.
void TTimer::Update() {
  timer_.stop();
  if (enabled_ && interval_ > 0 && onTimer_) timer_.start(interval_);
}

void TTimer::Tick() {
  if (!onTimer_) return;
  try {
    // A copy, so that the callback may replace itself.
    const std::function<void()> callback = onTimer_;
    callback();
  } catch (...) {
    TForm::HandleException(parent(), std::current_exception());
  }
}

}  // namespace tk
