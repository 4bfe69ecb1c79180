// RunLongCommand: errors of the work reach the caller, Esc and the close box
// stop it, input meanwhile waits and arrives afterwards in its order, drops
// are refused, paints and Qt's own timers go on while the auto-repeat timer waits.
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>
#include <chrono>
#include <thread>

#include "runtime/Errors.h"
#include "toolkit/LongCommand.h"
#include "toolkit/Timer.h"

namespace {

// A window with a field, a button with an accelerator and another button,
// shown and active.
struct Scene {
  QWidget window;
  QLineEdit* edit = new QLineEdit(&window);
  QPushButton* button = new QPushButton(QStringLiteral("&Go"), &window);
  QPushButton* other = new QPushButton(QStringLiteral("Other"), &window);
  Scene() {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    layout->addWidget(button);
    layout->addWidget(other);
    window.show();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
  }
};

// Work that runs until it is stopped, or gives up after a bound far beyond
// any test so that a fault fails instead of hanging.
bool WaitForStop(const std::atomic<bool>& stop) {
  for (int i = 0; i < 30000 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return stop;
}

// Runs a command that waits for its stop while during() runs on the GUI
// thread; during() ends it by Esc or by closing. Returns whether it stopped.
bool RunUntilStopped(QWidget& window, const std::function<void()>& during) {
  bool stopped = false;
  QTimer::singleShot(0, &window, during);
  tk::RunLongCommand(window, [&stopped](const std::atomic<bool>& stop) { stopped = WaitForStop(stop); });
  return stopped;
}

// The values of an input event that its receiver reads.
QString Describe(const QEvent& event) {
  QString text;
  QDebug out(&text);
  out << event.type();
  if (event.isSinglePointEvent()) {
    const auto& at = static_cast<const QSinglePointEvent&>(event);
    out << at.position() << at.scenePosition() << at.globalPosition() << at.button() << at.buttons() << at.modifiers()
        << at.timestamp();
  }
  if (event.type() == QEvent::Wheel) {
    const auto& wheel = static_cast<const QWheelEvent&>(event);
    out << wheel.pixelDelta() << wheel.angleDelta() << wheel.phase() << wheel.inverted();
  }
  if (event.type() == QEvent::TabletPress) {
    const auto& tablet = static_cast<const QTabletEvent&>(event);
    out << tablet.pressure() << tablet.xTilt() << tablet.yTilt() << tablet.tangentialPressure() << tablet.rotation()
        << tablet.z();
  }
  if (event.type() == QEvent::NativeGesture) {
    const auto& gesture = static_cast<const QNativeGestureEvent&>(event);
    out << gesture.gestureType() << gesture.fingerCount() << gesture.value() << gesture.delta();
  }
  if (event.type() == QEvent::TouchBegin) {
    for (const QEventPoint& point : static_cast<const QTouchEvent&>(event).points())
      out << point.id() << point.state() << point.scenePosition() << point.globalPosition();
  }
  if (event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease) {
    const auto& key = static_cast<const QKeyEvent&>(event);
    out << key.key() << key.modifiers() << key.text() << key.nativeScanCode() << key.nativeVirtualKey()
        << key.isAutoRepeat() << key.count() << key.timestamp();
  }
  return text;
}

// Keeps what its input events say, moves and hovers aside.
struct Recorder : QWidget {
  QStringList seen;
  bool event(QEvent* event) override {
    if (event->type() != QEvent::HoverMove && event->type() != QEvent::Enter && event->type() != QEvent::Leave &&
        (event->isInputEvent()))
      seen << Describe(*event);
    return QWidget::event(event);
  }
};

using EventMaker = std::function<std::unique_ptr<QEvent>()>;

template <class Event>
std::unique_ptr<QEvent> Stamped(std::unique_ptr<Event> event) {
  event->setTimestamp(4711);
  return event;
}

}  // namespace

Q_DECLARE_METATYPE(EventMaker)

class LongCommandTest : public QObject {
  Q_OBJECT

 private slots:
  void errorOfTheWorkReachesTheCaller() {
    Scene scene;
    QVERIFY_THROWS_EXCEPTION(rtl::EZeroDivide, tk::RunLongCommand(scene.window, [](const std::atomic<bool>&) {
                               throw rtl::EZeroDivide();
                             }));
    int runs = 0;
    tk::RunLongCommand(scene.window, [&runs](const std::atomic<bool>&) { ++runs; });
    QCOMPARE(runs, 1);
  }

  void keysWaitForTheEndAndArriveInOrder() {
    Scene scene;
    QVERIFY(QTest::qWaitForWindowActive(&scene.window));
    QSignalSpy clicked(scene.button, &QPushButton::clicked);
    QString textMeanwhile = QStringLiteral("<not run>");
    int clicksMeanwhile = -1;
    const bool stopped = RunUntilStopped(scene.window, [&] {
      QTest::keyClicks(scene.edit, QStringLiteral("ab"));
      QTest::keyClick(scene.edit, Qt::Key_G, Qt::AltModifier);
      QTest::keyClick(scene.edit, Qt::Key_C);
      QTest::qWait(150);  // longer than the accelerator's animated press
      textMeanwhile = scene.edit->text();
      clicksMeanwhile = int(clicked.count());
      QTest::keyClick(scene.edit, Qt::Key_Escape);
    });
    QVERIFY(stopped);
    QCOMPARE(textMeanwhile, QString());
    QCOMPARE(clicksMeanwhile, 0);
    QCOMPARE(scene.edit->text(), QString());
    // Posted: delivered once the caller is back in the event loop. The
    // accelerator presses its button as it would have without the command.
    QTRY_COMPARE(scene.edit->text(), QStringLiteral("abc"));
    QVERIFY(clicked.count() == 1 || clicked.wait());
    QCOMPARE(clicked.count(), 1);
  }

  // The pointer shows the busy cursor meanwhile, and a click waits.
  void mouseClickWaitsForTheEnd() {
    Scene scene;
    QSignalSpy clicked(scene.button, &QPushButton::clicked);
    int clicksMeanwhile = -1;
    Qt::CursorShape cursorMeanwhile = Qt::ArrowCursor;
    QVERIFY(RunUntilStopped(scene.window, [&] {
      if (const QCursor* cursor = QGuiApplication::overrideCursor()) cursorMeanwhile = cursor->shape();
      QTest::mouseClick(scene.button, Qt::LeftButton);
      clicksMeanwhile = int(clicked.count());
      QTest::keyClick(&scene.window, Qt::Key_Escape);
    }));
    QCOMPARE(cursorMeanwhile, Qt::WaitCursor);
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(clicksMeanwhile, 0);
    QTRY_COMPARE(clicked.count(), 1);
  }

  // Clicks on two buttons, as the window system reports them, arrive each at
  // its own place: a held release does not take the position of a later click.
  void clicksOnTwoControlsEachArrive() {
    Scene scene;
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    QSignalSpy clicked(scene.button, &QPushButton::clicked);
    QSignalSpy otherClicked(scene.other, &QPushButton::clicked);
    QWindow* window = scene.window.windowHandle();
    const auto centre = [&scene](QWidget* widget) { return widget->mapTo(&scene.window, widget->rect().center()); };
    QVERIFY(RunUntilStopped(scene.window, [&] {
      QTest::mouseClick(window, Qt::LeftButton, {}, centre(scene.button));
      QTest::mouseClick(window, Qt::LeftButton, {}, centre(scene.other));
      QTest::keyClick(&scene.window, Qt::Key_Escape);
    }));
    QCOMPARE(clicked.count() + otherClicked.count(), 0);
    QTRY_COMPARE(otherClicked.count(), 1);
    QCOMPARE(clicked.count(), 1);
  }

  // Held input arrives with every value it had, as it would have arrived
  // without the command.
  void heldInputKeepsItsValues_data() {
    QTest::addColumn<EventMaker>("make");
    // Qt rounds the global position of a mouse event sent to a widget.
    const QPointF local(3.5, 4), scene(13.5, 24), global(113, 224);
    const auto mouse = [=](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
      return EventMaker([=] {
        return Stamped(std::make_unique<QMouseEvent>(type, local, scene, global, button, buttons, Qt::ShiftModifier));
      });
    };
    QTest::newRow("press") << mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton | Qt::LeftButton);
    QTest::newRow("release") << mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    QTest::newRow("double click") << mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton);
    QTest::newRow("move") << mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
    QTest::newRow("wheel") << EventMaker([=] {
      return Stamped(std::make_unique<QWheelEvent>(local, global, QPoint(1, 2), QPoint(0, -120), Qt::NoButton,
                                                   Qt::ControlModifier, Qt::NoScrollPhase, true));
    });
    QTest::newRow("tablet") << EventMaker([=] {
      return Stamped(std::make_unique<QTabletEvent>(QEvent::TabletPress, QPointingDevice::primaryPointingDevice(),
                                                    local, global, 0.5, 10.f, 20.f, 0.25f, 30.0, 1.f, Qt::AltModifier,
                                                    Qt::LeftButton, Qt::LeftButton));
    });
    QTest::newRow("gesture") << EventMaker([=] {
      return Stamped(std::make_unique<QNativeGestureEvent>(Qt::ZoomNativeGesture,
                                                           QPointingDevice::primaryPointingDevice(), 2, local, scene,
                                                           global, 0.5, QPointF(1, 2)));
    });
    static QPointingDevice* const touchscreen = QTest::createTouchDevice();
    QTest::newRow("touch") << EventMaker([=] {
      const QList<QEventPoint> points{QEventPoint(1, QEventPoint::Pressed, scene, global),
                                      QEventPoint(2, QEventPoint::Pressed, scene * 2, global * 2)};
      return Stamped(std::make_unique<QTouchEvent>(QEvent::TouchBegin, touchscreen, Qt::NoModifier, points));
    });
    QTest::newRow("key") << EventMaker([] {
      return Stamped(std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, 38, 65, 1,
                                                 QStringLiteral("A"), true, 2));
    });
  }
  void heldInputKeepsItsValues() {
    QFETCH(EventMaker, make);
    Scene scene;
    auto* direct = new Recorder;
    auto* held = new Recorder;
    for (Recorder* recorder : {direct, held}) {
      recorder->setAttribute(Qt::WA_AcceptTouchEvents);
      recorder->setParent(&scene.window);
      recorder->show();
    }
    QCoreApplication::sendEvent(direct, make().get());
    QVERIFY(!direct->seen.isEmpty());
    QVERIFY(RunUntilStopped(scene.window, [&] {
      QCoreApplication::sendEvent(held, make().get());
      QTest::keyClick(&scene.window, Qt::Key_Escape);
    }));
    QCOMPARE(held->seen, QStringList());
    QTRY_COMPARE(held->seen, direct->seen);
  }

  void dropsAreRefusedMeanwhile() {
    Scene scene;
    QMimeData text;
    text.setText(QStringLiteral("dropped"));
    const QPoint at = scene.edit->rect().center();
    auto enter = [&] {
      QDragEnterEvent event(at, Qt::CopyAction, &text, Qt::NoButton, Qt::NoModifier);
      QCoreApplication::sendEvent(scene.edit, &event);
      return event.isAccepted();
    };
    bool acceptedMeanwhile = true;
    QVERIFY(RunUntilStopped(scene.window, [&] {
      acceptedMeanwhile = enter();
      QDropEvent drop(QPointF(at), Qt::CopyAction, &text, Qt::NoButton, Qt::NoModifier);
      QCoreApplication::sendEvent(scene.edit, &drop);
      QTest::keyClick(&scene.window, Qt::Key_Escape);
    }));
    QVERIFY(!acceptedMeanwhile);
    QTest::qWait(20);
    QCOMPARE(scene.edit->text(), QString());
    QVERIFY(enter());  // the field takes drops again
  }

  void closeStopsTheWorkThenClosesTheWindow() {
    Scene scene;
    bool visibleMeanwhile = false;
    bool stopped = false;
    QTimer::singleShot(0, &scene.window, [&] {
      QTest::keyClicks(scene.edit, QStringLiteral("ab"));
      scene.window.close();
      visibleMeanwhile = scene.window.isVisible();
    });
    QVERIFY_THROWS_EXCEPTION(rtl::EAbort, tk::RunLongCommand(scene.window, [&](const std::atomic<bool>& stop) {
                               stopped = WaitForStop(stop);
                             }));
    QVERIFY(stopped);
    QVERIFY(visibleMeanwhile);
    QVERIFY(!scene.window.isVisible());
    // The held keys are dropped with the window.
    QTest::qWait(50);
    QCOMPARE(scene.edit->text(), QString());
  }

  // Paints and Qt's timers are served during the work; a TTimer's ticks wait.
  void paintsAndTimersGoOn() {
    Scene scene;
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    tk::TTimer repeat(&scene.window);
    int ticks = 0;
    repeat.SetInterval(1);
    repeat.SetOnTimer([&ticks] { ++ticks; });
    struct PaintCount : QObject {
      int paints = 0;
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
      }
    } count;
    scene.button->installEventFilter(&count);
    int ticksMeanwhile = -1;
    QVERIFY(RunUntilStopped(scene.window, [&] {
      ticks = 0;
      scene.button->update();
      QTimer::singleShot(20, &scene.window, [&] {
        ticksMeanwhile = ticks;
        QTest::keyClick(&scene.window, Qt::Key_Escape);
      });
    }));
    QCOMPARE(ticksMeanwhile, 0);
    QVERIFY(count.paints > 0);
    QTRY_VERIFY(ticks > 0);
  }
};

QTEST_MAIN(LongCommandTest)
#include "LongCommandTest.moc"
