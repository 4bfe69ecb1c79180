// TForm: the posted move-focus request and the arrow-key navigation that
// takes the arrows from controls that do not claim them.
#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <stdexcept>

#include "toolkit/CustomControl.h"
#include "toolkit/Form.h"

namespace {

// A control whose claim on the arrow keys is set by the test; it logs the
// keys that reach it.
class Probe : public tk::TCustomControl {
 public:
  using tk::TCustomControl::TCustomControl;
  // Read from the flag on each call, so a test can change the claim after the window is built and
  // shown.
  int WantedKeys() const override { return wantArrows ? tk::DLGC_WANTARROWS : 0; }
  bool wantArrows = false;
  QList<int> keys;

 protected:
  void KeyDown(int& key, tk::TShiftState shift) override {
    // The base class runs first, so the log holds the key as the base left it, and a key whose
    // handling throws is not logged.
    tk::TCustomControl::KeyDown(key, shift);
    keys.append(key);
  }
};

// In creation (and tab) order: a button, the probe, an edit field, a button
// that is no tab stop, a group with two buttons, a last button.
struct Window {
  Window() {
    form.SetClientSize(300, 200);
    form.resize(300, 200);
    QWidget* client = form.ClientArea();
    first = new QPushButton("first", client);
    first->setGeometry(0, 0, 60, 24);
    probe = new Probe(client);
    probe->SetBounds(0, 30, 30, 30);
    probe->SetTabStop(true);
    edit = new QLineEdit(client);
    edit->setGeometry(0, 70, 60, 24);
    noStop = new QPushButton("no stop", client);
    noStop->setGeometry(0, 100, 60, 24);
    // ClickFocus lacks the tab bit: setFocus() and clicks still reach this button, but the Tab
    // order passes over it.
    noStop->setFocusPolicy(Qt::ClickFocus);
    group = new QGroupBox("group", client);
    group->setGeometry(100, 0, 150, 100);
    // The parent is the group, not the client area, so the two inner buttons have only each other
    // as siblings. The "siblings only" rows of arrows_data depend on that.
    inner1 = new QPushButton("inner 1", group);
    inner1->setGeometry(10, 20, 60, 24);
    inner2 = new QPushButton("inner 2", group);
    inner2->setGeometry(10, 50, 60, 24);
    last = new QPushButton("last", client);
    last->setGeometry(100, 120, 60, 24);
    form.show();
    form.activateWindow();
    // QApplication::focusWidget() reports a widget only while its window is active, so the focus
    // checks need this wait.
    QVERIFY(QTest::qWaitForWindowActive(&form));
  }

  // Needs Name() to have run; before that no widget matches and the result is null, which the
  // callers dereference. The group is not in the list.
  QWidget* ByName(const QString& name) const {
    const QList<QWidget*> all{first, probe, edit, noStop, inner1, inner2, last};
    for (QWidget* w : all) {
      if (w->objectName() == name) return w;
    }
    return nullptr;
  }

  // Sets the names that ByName() looks up and FocusName() reports, so a test calls it before
  // either of them.
  void Name() {
    first->setObjectName("first");
    probe->setObjectName("probe");
    edit->setObjectName("edit");
    noStop->setObjectName("noStop");
    inner1->setObjectName("inner1");
    inner2->setObjectName("inner2");
    last->setObjectName("last");
  }

  // Owns all the widgets below through Qt's parent chain; the raw pointers stay valid as long as
  // the form does.
  tk::TForm form;
  QPushButton* first = nullptr;
  Probe* probe = nullptr;
  QLineEdit* edit = nullptr;
  QPushButton* noStop = nullptr;
  QGroupBox* group = nullptr;
  QPushButton* inner1 = nullptr;
  QPushButton* inner2 = nullptr;
  QPushButton* last = nullptr;
};

// Gives "none" without a focus widget, and an empty string for a widget that Name() did not label,
// so a failed comparison tells the two apart.
QString FocusName() {
  QWidget* w = QApplication::focusWidget();
  return w ? w->objectName() : QString("none");
}

}  // namespace

// Each test builds its own form, so focus, tab order and handlers do not carry over from one to
// the next or between data rows.
class FormTest : public QObject {
  Q_OBJECT

 private slots:
  void clientArea();
  void nextControlIsPosted_data();
  void nextControlIsPosted();
  void nextControlFollowsTabOrder();
  void arrows_data();
  void arrows();
  void errorsGoToOnException();
};

void FormTest::clientArea() {
  tk::TForm form;
  form.SetClientSize(757, 480);
  form.SetCaption("L-system");
  QCOMPARE(form.windowTitle(), QString("L-system"));
  // The form is never shown here, so the client area must have its size straight from
  // SetClientSize().
  QCOMPARE(form.ClientArea()->size(), QSize(757, 480));
  QCOMPARE(form.ClientArea()->window(), static_cast<QWidget*>(&form));
  auto* control = new QPushButton(form.ClientArea());
  QCOMPARE(tk::TForm::FormOf(control), &form);
  // A widget outside any form and a null pointer both give null, so FormOf() can be asked about
  // either.
  QWidget loose;
  QCOMPARE(tk::TForm::FormOf(&loose), nullptr);
  QCOMPARE(tk::TForm::FormOf(nullptr), nullptr);
}

void FormTest::nextControlIsPosted_data() {
  QTest::addColumn<QString>("from");
  QTest::addColumn<bool>("previous");
  QTest::addColumn<QString>("to");
  QTest::newRow("next") << "first" << false << "probe";
  QTest::newRow("previous") << "edit" << true << "probe";
  // After edit comes noStop in creation order; it is passed over and the focus enters the group at
  // inner1.
  QTest::newRow("skips a control that is no tab stop") << "edit" << false << "inner1";
  QTest::newRow("into the group and out") << "inner2" << false << "last";
  QTest::newRow("wraps forward") << "last" << false << "first";
  QTest::newRow("wraps back") << "first" << true << "last";
}

void FormTest::nextControlIsPosted() {
  QFETCH(QString, from);
  QFETCH(bool, previous);
  Window w;
  w.Name();
  w.ByName(from)->setFocus();
  QCOMPARE(FocusName(), from);
  w.form.PostNextControl(previous);
  QCOMPARE(FocusName(), from);  // handled after the current input, not now
  // Delivers the posted request; until then the focus has to stay where it was.
  QCoreApplication::processEvents();
  QTEST(FocusName(), "to");
}

void FormTest::nextControlFollowsTabOrder() {
  Window w;
  w.Name();
  // Puts last directly behind first. Creation order would lead to probe, so reaching last shows
  // that the tab chain decides.
  QWidget::setTabOrder(w.first, w.last);
  w.first->setFocus();
  w.form.PostNextControl(false);
  QCoreApplication::processEvents();
  QCOMPARE(FocusName(), QString("last"));
}

void FormTest::arrows_data() {
  QTest::addColumn<QString>("from");
  QTest::addColumn<bool>("probeClaims");
  QTest::addColumn<int>("key");
  QTest::addColumn<QString>("to");
  QTest::addColumn<int>("probeKeys");  // arrow keys that reached the probe
  QTest::addColumn<bool>("probeTabStop");
  QTest::newRow("button, right") << "first" << false << int(Qt::Key_Right) << "probe" << 0 << true;
  QTest::newRow("button, down") << "first" << false << int(Qt::Key_Down) << "probe" << 0 << true;
  // Left and Up go back, Right and Down go forward. First has no earlier sibling, so going back
  // continues at the end of the client area's children.
  QTest::newRow("button, left wraps to the last sibling")
      << "first" << false << int(Qt::Key_Left) << "last" << 0 << true;
  QTest::newRow("probe not claiming, up") << "probe" << false << int(Qt::Key_Up) << "first" << 0 << true;
  QTest::newRow("probe not claiming, right") << "probe" << false << int(Qt::Key_Right) << "edit" << 0 << true;
  // The claimed key is logged once and moves nothing; in the two rows above, the unclaimed key
  // moves the focus and the log stays empty.
  QTest::newRow("probe claiming keeps the key") << "probe" << true << int(Qt::Key_Down) << "probe" << 1 << true;
  QTest::newRow("edit field keeps the key") << "edit" << false << int(Qt::Key_Down) << "edit" << 0 << true;
  // Going back from last, the group box is passed over and noStop takes the focus, although the
  // posted request skips it.
  QTest::newRow("tab stop or not") << "last" << false << int(Qt::Key_Left) << "noStop" << 0 << true;
  QTest::newRow("own control that is no tab stop") << "first" << false << int(Qt::Key_Right) << "probe" << 0 << false;
  QTest::newRow("siblings only, forward") << "inner1" << false << int(Qt::Key_Down) << "inner2" << 0 << true;
  // Right on inner2 returns to inner1, whereas the posted request leaves the group for last.
  QTest::newRow("siblings only, wrapping") << "inner2" << false << int(Qt::Key_Right) << "inner1" << 0 << true;
}

void FormTest::arrows() {
  QFETCH(QString, from);
  QFETCH(bool, probeClaims);
  QFETCH(int, key);
  QFETCH(bool, probeTabStop);
  Window w;
  w.Name();
  w.probe->wantArrows = probeClaims;
  w.probe->SetTabStop(probeTabStop);
  w.ByName(from)->setFocus();
  // No events are processed between the key and the check, so the move must happen while the key
  // is handled, unlike PostNextControl().
  QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
  QTEST(FocusName(), "to");
  QTEST(int(w.probe->keys.size()), "probeKeys");
}

void FormTest::errorsGoToOnException() {
  Window w;
  QStringList errors;
  w.form.OnException = [&](const std::exception_ptr& error) {
    // An exception_ptr can't be inspected directly; rethrowing it is the way to reach the message.
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      errors.append(e.what());
    }
  };
  w.probe->OnKeyDown = [](QObject*, int&, tk::TShiftState) { throw std::runtime_error("key failed"); };
  // Without the claim, Up would move the focus to first and the throwing handler would not run.
  w.probe->wantArrows = true;
  w.probe->setFocus();
  QTest::keyClick(w.probe, Qt::Key_Up);
  QCOMPARE(errors, QStringList{"key failed"});
  // Called directly with a button inside the group: the error must still find its way to the
  // handler of the form around it, as a second entry.
  tk::TForm::HandleException(w.inner1, std::make_exception_ptr(std::runtime_error("direct")));
  QCOMPARE(errors, (QStringList{"key failed", "direct"}));
}

QTEST_MAIN(FormTest)
#include "FormTest.moc"
