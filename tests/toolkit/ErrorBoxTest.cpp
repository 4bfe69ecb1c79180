/*
 * Checks an error box through its Answer callback, which receives the caption and text, and
 * through the real QMessageBox, caught by a WhenModal handler that clicks OK to let Show return.
 * Both ways expect the text to end in exactly one full stop, except for an empty message, which
 * stays empty.
 */
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <vector>

#include "ModalDialog.h"
#include "toolkit/ErrorBox.h"

class ErrorBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void captionIsTheExecutablesTitle() { QCOMPARE(tk::ErrorBox::Caption(), std::string("Errorboxtest")); }

  void answerGetsWhatTheBoxWouldShow_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("full stop added") << "'x' は整数ではありません"
                                     << "'x' は整数ではありません.";
    QTest::newRow("ends in a full stop") << "done."
                                         << "done.";
    QTest::newRow("empty") << ""
                           << "";
  }
  void answerGetsWhatTheBoxWouldShow() {
    QFETCH(QString, message);
    QFETCH(QString, text);
    tk::ErrorBox box;
    std::vector<tk::ErrorBoxContent> shown;
    box.Answer = [&](const tk::ErrorBoxContent& content) { shown.push_back(content); };
    box.Show(message.toStdString());
    // Answer is called once per Show; a failure here also stops before shown[0] is read.
    QCOMPARE(shown.size(), 1u);
    QCOMPARE(shown[0].Caption, std::string("Errorboxtest"));
    QCOMPARE(QString::fromStdString(shown[0].Text), text);
  }

  void realBoxIsModalStopIconOneOkPlainText() {
    QWidget owner;
    owner.show();
    owner.activateWindow();
    bool seen = false;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
      seen = true;
      QCOMPARE(box->icon(), QMessageBox::Critical);
      QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
      QCOMPARE(box->windowTitle(), QStringLiteral("Errorboxtest"));
      QCOMPARE(box->text(), QStringLiteral("<b>0</b> による浮動小数点数除算."));
      // With plain text the b tags in the message appear as typed instead of making it bold.
      QCOMPARE(box->textFormat(), Qt::PlainText);
      QVERIFY(box->isModal());
      box->button(QMessageBox::Ok)->click();
    });
    tk::ErrorBox().Show("<b>0</b> による浮動小数点数除算");
    // The checks in the handler count only if it ran.
    QVERIFY(seen);
  }
};

QTEST_MAIN(ErrorBoxTest)
#include "ErrorBoxTest.moc"
