#include "toolkit/LongCommand.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <exception>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/Errors.h"
#include "toolkit/HeldInput.h"
#include "toolkit/Timer.h"

namespace tk {

namespace {

// The application-wide filter of a running command, with the busy cursor.
class InputHold : public QObject {
 public:
  InputHold(QWidget& window, std::atomic<bool>& stop) : window_(window), stop_(stop) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
  }
  ~InputHold() override {
    qApp->removeEventFilter(this);
    QGuiApplication::restoreOverrideCursor();
  }
  InputHold(const InputHold&) = delete;
  InputHold& operator=(const InputHold&) = delete;

  bool CloseRequested() const { return closeRequested_; }

  // Delivers the held input to its receivers once the caller is back in the
  // event loop, in the order it came. Each event is built just before it is
  // delivered: the point data of a mouse event stays shared with its device
  // until the next mouse event is made, which rewrites it.
  void Replay() {
    for (auto& [receiver, input] : held_) {
      if (!receiver) continue;
      QMetaObject::invokeMethod(
          receiver.data(),
          [receiver = receiver.data(), input = std::move(input)] {
            const std::unique_ptr<QEvent> event = input.Rebuild();
            QCoreApplication::sendEvent(receiver, event.get());
          },
          Qt::QueuedConnection);
    }
    held_.clear();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    try {
      return Take(watched, event);
    } catch (...) {
      // No memory to hold the event: it is lost rather than let through.
      return true;
    }
  }

 private:
  // True when the event is taken from the window: held, refused or used.
  bool Take(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride) {
      // Claimed for the focused control, so that no accelerator fires now;
      // the key itself is held below and meets the accelerators when it is
      // delivered after the command.
      event->accept();
      return true;
    }
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      stop_ = true;
      return true;
    }
    if (type == QEvent::Close && (watched == &window_ || watched == window_.windowHandle())) {
      stop_ = true;
      closeRequested_ = true;
      event->ignore();
      return true;
    }
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
      // A drop cannot wait for the command: it is refused, to be made again.
      event->ignore();
      return true;
    }
    // An auto-repeat tick would step a control as if its button were still
    // held; the tick waits for the next interval after the command instead.
    if (type == QEvent::Timer && qobject_cast<TTimer*>(watched->parent())) return true;
    if (!HeldInput::IsUserInput(type)) return false;
    held_.emplace_back(watched, HeldInput(*event));
    return true;
  }

  QWidget& window_;
  std::atomic<bool>& stop_;
  bool closeRequested_ = false;
  std::vector<std::pair<QPointer<QObject>, HeldInput>> held_;
};

}  // namespace

void RunLongCommand(QWidget& window, const LongWork& work) {
  std::atomic<bool> stop{false};
  std::exception_ptr error;
  bool closed = false;
  {
    InputHold hold(window, stop);
    QAbstractEventDispatcher* const events = QAbstractEventDispatcher::instance();
    std::atomic<bool> ended{false};
    std::thread worker([&] {
      try {
        work(stop);
      } catch (...) {
        error = std::current_exception();
      }
      ended = true;
      events->wakeUp();  // thread-safe, and allocates nothing that could fail
    });
    // Not a local QEventLoop: a quit of the application would end its exec()
    // early, while the worker may still wait for this thread to paint.
    while (!ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    worker.join();
    closed = hold.CloseRequested();
    if (!closed) hold.Replay();
  }
  if (closed) {
    window.close();
    throw rtl::EAbort();
  }
  if (error) std::rethrow_exception(error);
}

}  // namespace tk
