// TCustomControl: published events before the control's own reaction, the
// cleared key, mouse capture, pointer-left detection under a grab, the
// double-click mark, painting into an image, change and loading notifications.
#include <QApplication>
#include <QtTest>

#include "toolkit/CustomControl.h"
#include "toolkit/Form.h"

namespace {

// Logs every notification as it reaches the control's own reaction.
class Probe : public tk::TCustomControl {
 public:
  using tk::TCustomControl::Changed;
  using tk::TCustomControl::TCustomControl;
  QStringList log;

 protected:
  void Paint() override {
    // The fill covers the client area and the pixel goes on top; in the other order the red would
    // hide the blue corner.
    Canvas().SetBrushColor(rtl::clRed);
    Canvas().FillRect({0, 0, ClientWidth(), ClientHeight()});
    Canvas().SetPixel(0, 0, rtl::clBlue);
  }
  void KeyDown(int& key, tk::TShiftState shift) override {
    // The base call runs the published OnKeyDown, which may change key through the reference.
    // Logging after it puts OnKeyDown first and shows the key as the event left it, for example 0
    // once cleared.
    tk::TCustomControl::KeyDown(key, shift);
    log.append(QString("KeyDown %1 shift %2").arg(key).arg(shift));
  }
  void KeyUp(int& key, tk::TShiftState shift) override {
    tk::TCustomControl::KeyUp(key, shift);
    log.append(QString("KeyUp %1").arg(key));
  }
  void KeyPress(char32_t& key) override {
    tk::TCustomControl::KeyPress(key);
    log.append(QString("KeyPress %1").arg(int(key)));
  }
  void MouseDown(tk::TMouseButton button, tk::TShiftState shift, int x, int y) override {
    tk::TCustomControl::MouseDown(button, shift, x, y);
    log.append(QString("MouseDown %1 shift %2 at %3,%4").arg(int(button)).arg(shift).arg(x).arg(y));
  }
  void MouseMove(tk::TShiftState shift, int x, int y) override {
    tk::TCustomControl::MouseMove(shift, x, y);
    log.append(QString("MouseMove shift %1 at %2,%3").arg(shift).arg(x).arg(y));
  }
  void MouseUp(tk::TMouseButton button, tk::TShiftState shift, int x, int y) override {
    tk::TCustomControl::MouseUp(button, shift, x, y);
    log.append(QString("MouseUp %1 at %2,%3").arg(int(button)).arg(x).arg(y));
  }
  void MouseLeave() override { log.append("Leave"); }
  void FocusChanged(bool focused) override { log.append(focused ? "Focus in" : "Focus out"); }
  void EnabledChanged() override { log.append(Enabled() ? "Enabled" : "Disabled"); }
  void FontChanged() override { log.append("Font"); }
  void Loaded() override { log.append("Loaded"); }
};

struct Window : QObject {
  // Lays out two siblings in a 200 by 200 form: probe spans x 50 to 89 and other x 120 to 159,
  // with a gap between them, so a test can leave probe without reaching other.
  Window() {
    form.SetClientSize(200, 200);
    form.resize(200, 200);
    probe = new Probe(form.ClientArea());
    probe->SetBounds(50, 50, 40, 40);
    probe->SetTabStop(true);
    other = new Probe(form.ClientArea());
    other->SetBounds(120, 50, 40, 40);
    // Watches the parent, not the probe, so that eventFilter sees what reaches it from below.
    form.ClientArea()->installEventFilter(this);
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    other->SetFocus();  // not the probe, whatever the activation chose
    // Drops the entries caused by showing, activating and focusing, so that each log starts with
    // the test's own steps.
    probe->log.clear();
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == tk::ControlChangedEvent()) probe->log.append("parent changed");
    return QObject::eventFilter(watched, event);
  }
  tk::TForm form;
  Probe* probe = nullptr;
  Probe* other = nullptr;
};

QString Joined(const QStringList& log) { return log.join("; "); }

}  // namespace

class CustomControlTest : public QObject {
  Q_OBJECT

 private slots:
  void eventsBeforeReaction_data();
  void eventsBeforeReaction();
  void captureAndLeave_data();
  void captureAndLeave();
  void doubleClickIsMarked();
  void paintsIntoAnImage();
  void changedTravelsUp();
  void stateNotifications();
  void loading();
  void focus();
};

// Each row gives the event to send, whether the handlers clear the key, and the log expected. The
// action numbers are the cases of the switch in the test.
void CustomControlTest::eventsBeforeReaction_data() {
  QTest::addColumn<int>("action");
  QTest::addColumn<bool>("clear");  // the published event sets the key to 0
  QTest::addColumn<QString>("log");
  // Keys are logged as the control's own codes, not Qt's: Key_Up arrives as 38.
  QTest::newRow("key down") << 0 << false << "OnKeyDown 38; KeyDown 38 shift 0";
  // Clearing does not stop the reaction; it runs with key 0.
  QTest::newRow("key down cleared") << 0 << true << "OnKeyDown 38; KeyDown 0 shift 0";
  // QTest presses Shift itself before the arrow, hence two key downs from one keyPress, 16 and
  // then 39.
  QTest::newRow("key with shift") << 1 << false << "OnKeyDown 16; KeyDown 16 shift 1; OnKeyDown 39; KeyDown 39 shift 1";
  // Key A gives key code 65 but character 97, the small a, as no Shift is held.
  QTest::newRow("character") << 2 << false << "OnKeyDown 65; KeyDown 65 shift 0; OnKeyPress 97; KeyPress 97";
  // A key cleared in OnKeyDown does not hold back the character: OnKeyPress still gets 97, and
  // only its own clearing makes KeyPress see 0.
  QTest::newRow("character cleared") << 2 << true << "OnKeyDown 65; KeyDown 0 shift 0; OnKeyPress 97; KeyPress 0";
  QTest::newRow("enter") << 3 << false << "OnKeyDown 13; KeyDown 13 shift 0; OnKeyPress 13; KeyPress 13";
  QTest::newRow("key up") << 4 << false << "OnKeyUp 40; KeyUp 40";
  QTest::newRow("mouse down") << 5 << false << "OnMouseDown; MouseDown 0 shift 8 at 3,4";
  QTest::newRow("mouse up") << 6 << false << "OnMouseUp; MouseUp 1 at 3,4";
}

void CustomControlTest::eventsBeforeReaction() {
  QFETCH(int, action);
  QFETCH(bool, clear);
  Probe probe;
  probe.resize(20, 20);
  probe.OnKeyDown = [&](QObject* sender, int& key, tk::TShiftState) {
    QCOMPARE(sender, static_cast<QObject*>(&probe));
    probe.log.append(QString("OnKeyDown %1").arg(key));
    if (clear) key = 0;
  };
  probe.OnKeyPress = [&](QObject*, char32_t& key) {
    probe.log.append(QString("OnKeyPress %1").arg(int(key)));
    if (clear) key = 0;
  };
  probe.OnKeyUp = [&](QObject*, int& key, tk::TShiftState) { probe.log.append(QString("OnKeyUp %1").arg(key)); };
  probe.OnMouseDown = [&](QObject*, tk::TMouseButton, tk::TShiftState, int, int) { probe.log.append("OnMouseDown"); };
  probe.OnMouseUp = [&](QObject*, tk::TMouseButton, tk::TShiftState, int, int) { probe.log.append("OnMouseUp"); };
  switch (action) {
    case 0: QTest::keyPress(&probe, Qt::Key_Up); break;
    case 1: QTest::keyPress(&probe, Qt::Key_Right, Qt::ShiftModifier); break;
    case 2: QTest::keyPress(&probe, Qt::Key_A); break;
    case 3: QTest::keyPress(&probe, Qt::Key_Return); break;
    case 4: QTest::keyRelease(&probe, Qt::Key_Down); break;
    case 5: QTest::mousePress(&probe, Qt::LeftButton, {}, QPoint(3, 4)); break;
    case 6:
      // The press comes first so that the release belongs to a held button; its entries are then
      // dropped, leaving only the release to compare.
      QTest::mousePress(&probe, Qt::RightButton, {}, QPoint(3, 4));
      probe.log.clear();
      QTest::mouseRelease(&probe, Qt::RightButton, {}, QPoint(3, 4));
      break;
  }
  QTEST(Joined(probe.log), "log");
}

enum Gesture { leftDrag, rightDrag, hover, otherWindow };

void CustomControlTest::captureAndLeave_data() {
  QTest::addColumn<int>("gesture");
  QTest::addColumn<QString>("log");
  // Probe is 40 wide, so x 60 is outside: the move is logged and Leave follows. At 70 the pointer
  // is still outside and adds no second Leave, though that is where other begins. Coming back to
  // 5,6 arms the detection again, so -3,6 gives the second Leave. The release at -4,6 still
  // arrives because of the capture.
  QTest::newRow("left button held: captured, leave detected once per exit")
      << int(leftDrag)
      << "MouseDown 0 shift 8 at 5,5; MouseMove shift 8 at 60,5; Leave; "
         "MouseMove shift 8 at 70,5; MouseMove shift 8 at 5,6; MouseMove shift 8 at -3,6; Leave; "
         "MouseUp 0 at -4,6";
  // Without capture the move to 60,6 gives Leave and no MouseMove, and the release there is not
  // logged either.
  QTest::newRow("right button: moves outside do not arrive, leaving is seen")
      << int(rightDrag) << "MouseDown 1 shift 16 at 5,5; MouseMove shift 16 at 5,6; Leave";
  QTest::newRow("no button") << int(hover) << "MouseMove shift 0 at 5,5; Leave";
  // The move to 60,5 made after the capture ended is not logged, unlike the same move in the first
  // row.
  QTest::newRow("another window activated while held ends the capture")
      << int(otherWindow) << "MouseDown 0 shift 8 at 5,5; Leave";
}

void CustomControlTest::captureAndLeave() {
  QFETCH(int, gesture);
  Window w;
  Probe* probe = w.probe;
  switch (gesture) {
    case leftDrag:
      QTest::mousePress(probe, Qt::LeftButton, {}, QPoint(5, 5));
      QVERIFY(probe->MouseCapture());
      QTest::mouseMove(probe, QPoint(60, 5));
      QTest::mouseMove(probe, QPoint(70, 5));
      QTest::mouseMove(probe, QPoint(5, 6));
      QTest::mouseMove(probe, QPoint(-3, 6));
      QTest::mouseRelease(probe, Qt::LeftButton, {}, QPoint(-4, 6));
      QVERIFY(!probe->MouseCapture());
      break;
    case rightDrag:
      QTest::mousePress(probe, Qt::RightButton, {}, QPoint(5, 5));
      QVERIFY(!probe->MouseCapture());
      QTest::mouseMove(probe, QPoint(5, 6));
      QTest::mouseMove(probe, QPoint(60, 6));
      QTest::mouseRelease(probe, Qt::RightButton, {}, QPoint(60, 6));
      break;
    case hover:
      QTest::mouseMove(probe, QPoint(5, 5));
      QTest::mouseMove(probe, QPoint(60, 5));
      break;
    case otherWindow: {
      QTest::mousePress(probe, Qt::LeftButton, {}, QPoint(5, 5));
      QWidget dialog;
      dialog.resize(50, 50);
      dialog.show();
      dialog.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&dialog));
      QVERIFY(!probe->MouseCapture());
      QTest::mouseMove(probe, QPoint(60, 5));
      break;
    }
  }
  QTEST(Joined(probe->log), "log");
}

void CustomControlTest::doubleClickIsMarked() {
  Window w;
  QTest::mouseClick(w.probe, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseDClick(w.probe, Qt::LeftButton, {}, QPoint(5, 5));
  // Only presses are compared. The shift state 72 is the 8 of a held left button plus 64, the
  // double-click mark.
  QCOMPARE(w.probe->log.filter("MouseDown"),
           (QStringList{"MouseDown 0 shift 8 at 5,5", "MouseDown 0 shift 72 at 5,5"}));
}

void CustomControlTest::paintsIntoAnImage() {
  Probe probe;
  probe.resize(7, 5);
  const QImage image = probe.PaintImage();
  QCOMPARE(image.size(), QSize(7, 5));
  QCOMPARE(QColor(image.pixel(0, 0)), QColor(0, 0, 255));
  // The last pixel of a 7 by 5 image, so the fill must reach the right and bottom edges.
  QCOMPARE(QColor(image.pixel(6, 4)), QColor(255, 0, 0));
  // This attribute tells Qt not to erase the background first, so Paint has to cover the whole
  // area itself.
  QVERIFY(probe.testAttribute(Qt::WA_OpaquePaintEvent));
  // What reaches the screen is the same image.
  QCOMPARE(probe.grab().toImage().convertToFormat(QImage::Format_RGB32), image);
}

void CustomControlTest::changedTravelsUp() {
  Window w;
  w.probe->Changed();
  QCOMPARE(Joined(w.probe->log), QString("parent changed"));
}

void CustomControlTest::stateNotifications() {
  Window w;
  Probe* probe = w.probe;
  probe->SetEnabled(false);
  probe->SetEnabled(true);
  QFont font = probe->Font();
  font.setPixelSize(31);
  probe->SetFont(font);
  probe->SetFontColor(rtl::clRed);
  // The same colour again adds nothing: the two Font entries come from SetFont and the first
  // SetFontColor.
  probe->SetFontColor(rtl::clRed);
  QCOMPARE(Joined(probe->log), QString("Disabled; Enabled; Font; Font"));
  QCOMPARE(probe->FontColor(), rtl::clRed);
  // A font given to the parent reaches a control without its own.
  w.other->log.clear();
  font.setPixelSize(9);
  // Probe has its own font by now, so other, which was never given one, is the control to watch.
  w.form.ClientArea()->setFont(font);
  QCOMPARE(Joined(w.other->log), QString("Font"));
  QCOMPARE(w.other->Font().pixelSize(), 9);
}

void CustomControlTest::loading() {
  Probe probe;
  probe.BeginLoading();
  QVERIFY(probe.Loading());
  probe.EndLoading();
  QVERIFY(!probe.Loading());
  QCOMPARE(Joined(probe.log), QString("Loaded"));
}

void CustomControlTest::focus() {
  Window w;
  Probe* probe = w.probe;
  QVERIFY(probe->CanFocus());
  QVERIFY(probe->TabStop());
  QVERIFY(!w.other->TabStop());
  // A press does not focus the control by itself.
  QTest::mouseClick(probe, Qt::LeftButton, {}, QPoint(5, 5));
  QVERIFY(!probe->Focused());
  probe->SetFocus();
  QVERIFY(probe->Focused());
  w.other->SetFocus();
  QCOMPARE(probe->log.filter("Focus"), (QStringList{"Focus in", "Focus out"}));
  // Another window taking the focus and giving it back changes the focus
  // look, but the control was neither entered nor left.
  probe->OnEnter = [probe](QObject*) { probe->log.append("OnEnter"); };
  probe->OnExit = [probe](QObject*) { probe->log.append("OnExit"); };
  // The handlers are set only now, so the first focus round above logged no OnEnter or OnExit.
  probe->SetFocus();
  QWidget dialog;
  dialog.resize(50, 50);
  dialog.show();
  dialog.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&dialog));
  dialog.hide();
  w.form.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w.form));
  w.other->SetFocus();
  // The first Focus in and Focus out are from the round before. SetFocus then gives OnEnter and
  // Focus in, the dialog takes the focus and returns it with a bare Focus out and Focus in, and
  // moving to other ends with OnExit and Focus out.
  QCOMPARE(Joined(probe->log.filter(QRegularExpression("^(On|Focus)"))),
           QString("Focus in; Focus out; OnEnter; Focus in; Focus out; Focus in; OnExit; Focus out"));
  // Disabling or hiding an ancestor is enough to make CanFocus false. The client area is enabled
  // again before the form is hidden, so that hiding alone explains the second result.
  w.form.ClientArea()->setEnabled(false);
  QVERIFY(!probe->CanFocus());
  w.form.ClientArea()->setEnabled(true);
  w.form.hide();
  QVERIFY(!probe->CanFocus());
}

QTEST_MAIN(CustomControlTest)
#include "CustomControlTest.moc"
