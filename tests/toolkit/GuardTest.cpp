/*
 * Checks what becomes of an exception thrown by an action that runs through tk::Guard. Calling the
 * guard runs the action and returns true if it completed, false if an exception ended it. The
 * message goes to the ErrorBox the guard was built with, and each test sets that box's Answer
 * callback first, to record or count what would be shown. EAbort is the exception that ends an
 * action without a box.
 */
#include <QPushButton>
#include <QtTest>
#include <new>
#include <stdexcept>
#include <vector>

#include "runtime/Errors.h"
#include "toolkit/Guard.h"

using Action = void (*)();
// Lets a function pointer travel through a test data column; the rows convert their captureless
// lambdas to Action explicitly to match that type.
Q_DECLARE_METATYPE(Action)

class GuardTest : public QObject {
  Q_OBJECT

 private slots:
  void errorsEndTheActionAndShowTheirMessage_data() {
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("text");
    QTest::newRow("runtime error") << Action([] { throw rtl::EConvertError("'abc' は浮動小数点数ではありません"); })
                                   << "'abc' は浮動小数点数ではありません.";
    QTest::newRow("math error") << Action([] { throw rtl::EZeroDivide(); }) << "0 による浮動小数点数除算.";
    QTest::newRow("standard exception") << Action([] { throw std::runtime_error("disk gone"); }) << "disk gone.";
    // The text is not taken from what() here, unlike the row above, where "disk gone" only gains a
    // full stop.
    QTest::newRow("out of memory") << Action([] { throw std::bad_alloc(); }) << "メモリが不足しています.";
    QTest::newRow("not an exception") << Action([] { throw 42; }) << "不明なエラーが発生しました.";
  }
  void errorsEndTheActionAndShowTheirMessage() {
    QFETCH(Action, action);
    QFETCH(QString, text);
    tk::ErrorBox box;
    std::vector<std::string> shown;
    box.Answer = [&](const tk::ErrorBoxContent& content) { shown.push_back(content.Text); };
    bool after = false;
    const bool completed = tk::Guard(box)([&] {
      action();
      after = true;
    });
    QVERIFY(!completed);
    QVERIFY(!after);
    // Comparing the whole vector also checks that one error gives exactly one box.
    QCOMPARE(shown, std::vector<std::string>{text.toStdString()});
  }

  void actionWithoutErrorShowsNothing() {
    tk::ErrorBox box;
    int boxes = 0;
    box.Answer = [&](const tk::ErrorBoxContent&) { ++boxes; };
    int runs = 0;
    QVERIFY(tk::Guard(box)([&] { ++runs; }));
    QCOMPARE(runs, 1);
    QCOMPARE(boxes, 0);
  }

  void stoppedCommandEndsWithoutABox() {
    tk::ErrorBox box;
    int boxes = 0;
    box.Answer = [&](const tk::ErrorBoxContent&) { ++boxes; };
    bool after = false;
    QVERIFY(!tk::Guard(box)([&] {
      throw rtl::EAbort();
      after = true;
    }));
    QVERIFY(!after);
    // Report() must stay silent too when it is handed the exception directly, without a guard
    // around an action.
    tk::Guard::Report(box, std::make_exception_ptr(rtl::EAbort()));
    QCOMPARE(boxes, 0);
  }

  void failingBoxStillStopsTheError() {
    tk::ErrorBox box;
    // An exception thrown while the error is being reported must not escape the guard either; the
    // call still returns false.
    box.Answer = [](const tk::ErrorBoxContent&) { throw std::bad_alloc(); };
    QVERIFY(!tk::Guard(box)([] { throw rtl::Exception("x"); }));
  }

  void clickHandlerErrorStaysInsideTheEvent() {
    tk::ErrorBox box;
    std::vector<std::string> shown;
    box.Answer = [&](const tk::ErrorBoxContent& content) { shown.push_back(content.Text); };
    const tk::Guard guard(box);
    QPushButton button("&Go");
    // Qt does not support exceptions leaving a slot, so the guard sits inside the handler. It is
    // declared before the button and thus outlives the connection that refers to it.
    connect(&button, &QPushButton::clicked, [&] { guard([] { throw rtl::EZeroDivide(); }); });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    // The second click shows that the button and the same guard still work after an error.
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(shown, (std::vector<std::string>{"0 による浮動小数点数除算.", "0 による浮動小数点数除算."}));
  }
};

QTEST_MAIN(GuardTest)
#include "GuardTest.moc"
