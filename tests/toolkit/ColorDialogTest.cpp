/*
 * Checks a colour dialog in two ways: with its Answer callback playing the user, and with the real
 * QColorDialog driven from a WhenModal handler when Answer is unset. Each test builds its own
 * dialog, calls Execute twice and compares what was confirmed or cancelled. Qt's settings file is
 * the shared state: initTestCase writes it before the tests, and the last test requires its folder
 * to stay unchanged.
 */
#include <QColorDialog>
#include <QSettings>
#include <QtTest>
#include <vector>

#include "ModalDialog.h"
#include "runtime/Color.h"
#include "tests/toolkit/ScratchHome.h"
#include "toolkit/ColorDialog.h"

namespace {

// Answers the dialog once: records what it opened with, then applies change
// and confirms or cancels.
struct Scripted {
  // One entry per Execute call, in order, so a test can check what each opening preselected.
  std::vector<rtl::TColor> opened;
  std::function<bool(tk::TColorDialogState&)> Answer(std::function<void(tk::TColorDialogState&)> change, bool ok) {
    // The lambda keeps this, so the Scripted must outlive each Execute that uses the answer.
    return [this, change, ok](tk::TColorDialogState& state) {
      // Taken before change runs; afterwards state holds the chosen colour instead.
      opened.push_back(state.Color);
      change(state);
      return ok;
    };
  }
};

const rtl::TColor kOrange = rtl::RGBColor(250, 128, 10);

}  // namespace

// Built during static initialisation, before QTEST_MAIN creates the application.
const ScratchHome home;

class ColorDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Qt's own settings file, where Qt keeps custom colours of other runs.
    QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
    qt.setValue(QStringLiteral("Qt/customColors/0"), QColor(Qt::green).rgb());
    // Writes the file out now, as the last test needs to find it on disk.
    qt.sync();
    QCOMPARE(qt.status(), QSettings::NoError);
  }

  void preselectsBlackThenTheLastConfirmedColour() {
    tk::TColorDialog dialog;
    Scripted script;
    dialog.Answer = script.Answer([](tk::TColorDialogState& s) { s.Color = kOrange; }, true);
    QVERIFY(dialog.Execute(nullptr));
    QCOMPARE(dialog.Color(), kOrange);
    dialog.Answer = script.Answer([](tk::TColorDialogState& s) { s.Color = rtl::clAqua; }, true);
    QVERIFY(dialog.Execute(nullptr));
    QCOMPARE(script.opened, (std::vector<rtl::TColor>{rtl::clBlack, kOrange}));
    QCOMPARE(dialog.Color(), rtl::clAqua);
  }

  void cancelKeepsColourAndCustomColours() {
    tk::TColorDialog dialog;
    Scripted script;
    dialog.Answer = script.Answer([](tk::TColorDialogState& s) { s.CustomColors[3] = kOrange; }, true);
    QVERIFY(dialog.Execute(nullptr));
    dialog.Answer = script.Answer(
        [](tk::TColorDialogState& s) {
          s.Color = rtl::clRed;
          s.CustomColors[3] = rtl::clBlue;
        },
        false);
    QVERIFY(!dialog.Execute(nullptr));
    // Black is still the starting colour: the first answer changed only custom entry 3, and the
    // cancelled red was dropped.
    QCOMPARE(dialog.Color(), rtl::clBlack);
    QCOMPARE(dialog.CustomColors()[3], kOrange);
    QCOMPARE(dialog.CustomColors()[0], rtl::clWhite);
  }

  // The real dialog opens with this run's colours, not those Qt saved
  // earlier, and leaves Qt's settings file as it was.
  void realDialogUsesTheRunsCustomColoursAndSavesNothing() {
    const auto configuration = ScratchHome::Contents(home.Config());
    QVERIFY(configuration.contains("QtProject.conf"));
    tk::TColorDialog dialog;
    bool seen = false;
    // Set up before Execute, which returns only once the dialog is closed.
    WhenModal<QColorDialog>([&](QColorDialog* d) {
      seen = true;
      QCOMPARE(d->currentColor(), QColor(Qt::black));
      QCOMPARE(QColorDialog::customColor(0), QColor(Qt::white));
      QColorDialog::setCustomColor(0, QColor(1, 2, 3));  // as "Add to custom colours" does
      d->setCurrentColor(QColor(250, 128, 10));
      d->accept();
    });
    QVERIFY(dialog.Execute(nullptr));
    QVERIFY(seen);
    QCOMPARE(dialog.Color(), kOrange);
    QCOMPARE(dialog.CustomColors()[0], rtl::RGBColor(1, 2, 3));

    WhenModal<QColorDialog>([&](QColorDialog* d) {
      QCOMPARE(d->currentColor(), QColor(250, 128, 10));
      QCOMPARE(QColorDialog::customColor(0), QColor(1, 2, 3));
      d->setCurrentColor(Qt::red);
      d->reject();
    });
    QVERIFY(!dialog.Execute(nullptr));
    QCOMPARE(dialog.Color(), kOrange);
    QVERIFY(ScratchHome::Contents(home.Config()) == configuration);
  }
};

QTEST_MAIN(ColorDialogTest)
#include "ColorDialogTest.moc"
