// A timer driven by the GUI thread's event loop: interval in milliseconds,
// enabled flag and tick callback. An error from the callback goes to the
// owning window's error display and never reaches the event loop.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace tk {

class TTimer : public QObject {
  Q_OBJECT

 public:
  // The owner (a control) frees the timer with itself.
  explicit TTimer(QObject* owner = nullptr);

  int Interval() const { return interval_; }
  bool Enabled() const { return enabled_; }
  const std::function<void()>& OnTimer() const { return onTimer_; }

  // Each of these restarts the countdown when the timer is enabled afterwards.
  void SetInterval(int milliseconds);
  void SetEnabled(bool enabled);
  void SetOnTimer(std::function<void()> onTimer);

  // True while a countdown runs (enabled, interval above 0 and a callback set).
  bool Running() const { return timer_.isActive(); }
  // Milliseconds left of the current countdown; -1 when none runs.
  int RemainingTime() const { return timer_.remainingTime(); }

 private:
  void Update();
  void Tick();

  QTimer timer_{this};  // a child, so that filters can tell whose tick it is
  int interval_ = 1000;
  bool enabled_ = true;
  std::function<void()> onTimer_;
};

}  // namespace tk
