// TTimer: when it counts, that every change while enabled starts the
// countdown afresh, ticks, and errors from the callback.
#include <QtTest>
#include <stdexcept>

#include "toolkit/Form.h"
#include "toolkit/Timer.h"

// Drives real timers through their setters and lets the Qt event loop deliver the ticks. A slot
// with a _data partner runs once per row of that table, while the tick tests spin the loop until a
// count is reached or a time limit passes. Each test makes its own timer, so no state passes
// between them.
class TimerTest : public QObject {
  Q_OBJECT

 private slots:
  void runsOnlyWhenComplete_data();
  void runsOnlyWhenComplete();
  void changesRestart_data();
  void changesRestart();
  void ticks();
  void errorsGoToTheWindow();
};

void TimerTest::runsOnlyWhenComplete_data() {
  QTest::addColumn<bool>("enabled");
  QTest::addColumn<int>("interval");
  QTest::addColumn<bool>("callback");
  QTest::addColumn<bool>("running");
  QTest::newRow("all set") << true << 100 << true << true;
  QTest::newRow("disabled") << false << 100 << true << false;
  QTest::newRow("zero interval") << true << 0 << true << false;
  QTest::newRow("no callback") << true << 100 << false << false;
}

void TimerTest::runsOnlyWhenComplete() {
  QFETCH(bool, enabled);
  QFETCH(int, interval);
  QFETCH(bool, callback);
  tk::TTimer timer;
  // A fresh timer is enabled at 1000 ms, yet it stands still because it has no callback.
  QCOMPARE(timer.Interval(), 1000);
  QVERIFY(timer.Enabled());
  QVERIFY(!timer.Running());
  timer.SetEnabled(enabled);
  timer.SetInterval(interval);
  if (callback) timer.SetOnTimer([] {});
  QTEST(timer.Running(), "running");
}

enum Change { changeInterval, changeCallback, changeEnabled };

void TimerTest::changesRestart_data() {
  QTest::addColumn<int>("change");
  QTest::newRow("interval") << int(changeInterval);
  QTest::newRow("callback") << int(changeCallback);
  QTest::newRow("enabled again") << int(changeEnabled);
}

void TimerTest::changesRestart() {
  QFETCH(int, change);
  tk::TTimer timer;
  timer.SetInterval(60000);
  timer.SetOnTimer([] {});
  QTest::qWait(50);
  // After the wait this lies clearly below 60000. A restart puts the countdown back near 60000, so
  // the comparison at the end tells it from a countdown left alone.
  const int before = timer.RemainingTime();
  QVERIFY(before < 60000);
  switch (change) {
    case changeInterval: timer.SetInterval(60000); break;
    case changeCallback: timer.SetOnTimer([] {}); break;
    // The timer is enabled already; setting the same value must still restart it.
    case changeEnabled: timer.SetEnabled(true); break;
  }
  QVERIFY(timer.RemainingTime() > before);
}

void TimerTest::ticks() {
  tk::TTimer timer;
  int ticks = 0;
  timer.SetInterval(10);
  timer.SetOnTimer([&] {
    // The callback may change its own timer.
    if (++ticks == 3) timer.SetEnabled(false);
  });
  QTRY_COMPARE_WITH_TIMEOUT(ticks, 3, 5000);
  QVERIFY(!timer.Running());
  // Five intervals long, enough for a late tick to show.
  QTest::qWait(50);
  QCOMPARE(ticks, 3);
}

void TimerTest::errorsGoToTheWindow() {
  tk::TForm form;
  QStringList errors;
  form.OnException = [&](const std::exception_ptr& error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      errors.append(e.what());
    }
  };
  auto* owner = new QWidget(form.ClientArea());
  // Declared after the form, so it is destroyed first, while its owner still exists.
  tk::TTimer timer(owner);
  timer.SetInterval(10);
  timer.SetOnTimer([] { throw std::runtime_error("tick failed"); });
  // A second error proves that the timer ticked again after the first throw.
  QTRY_VERIFY_WITH_TIMEOUT(errors.size() >= 2, 5000);
  QCOMPARE(errors.first(), QString("tick failed"));
  QVERIFY(timer.Running());  // the timer itself keeps going
  timer.SetEnabled(false);
}

QTEST_MAIN(TimerTest)
#include "TimerTest.moc"
