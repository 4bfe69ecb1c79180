#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QProcess>
#include <QtTest>

#include "tests/toolkit/ScratchHome.h"
#include "toolkit/Fonts.h"

// The file dialog below keeps its state in the configuration folder.
const ScratchHome home;

class FontsTest : public QObject {
  Q_OBJECT

 private slots:
  // The font database names a face in the user's language where the font
  // has such a name; the lookup finds it either way.
  void faceIsFoundUnderEitherName_data() {
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QStringList>("japanese");
    QTest::addColumn<QString>("face");
    const QStringList droid{QStringLiteral("Droid Sans Fallback")};
    QTest::newRow("designed face") << QStringList{"ＭＳ Ｐゴシック", "IPAPGothic"} << QStringList{}
                                   << "ＭＳ Ｐゴシック";
    QTest::newRow("English name") << QStringList{"DejaVu Sans", "IPAGothic", "IPAPGothic", droid[0]}
                                  << QStringList{droid[0], "IPAGothic", "IPAPGothic"} << "IPAPGothic";
    QTest::newRow("Japanese name") << QStringList{"DejaVu Sans", droid[0], "IPAゴシック", "IPA Pゴシック"}
                                   << QStringList{droid[0], "IPAゴシック", "IPA Pゴシック"} << "IPA Pゴシック";
    QTest::newRow("other Japanese sans") << QStringList{"Noto Serif CJK JP", "ＴＡゴシック"}
                                         << QStringList{"Noto Serif CJK JP", "ＴＡゴシック"} << "ＴＡゴシック";
    QTest::newRow("any Japanese face") << QStringList{"Mincho"} << QStringList{"Mincho"} << "Mincho";
  }
  void faceIsFoundUnderEitherName() {
    QFETCH(QStringList, installed);
    QFETCH(QStringList, japanese);
    QFETCH(QString, face);
    QCOMPARE(tk::JapaneseFace(installed, japanese), face);
  }

  // On this machine, under the test's locale, the face the set-up installs.
  void installedFaceIsFound() {
    const QFont font = tk::JapaneseFont(16);
    QCOMPARE(font.pixelSize(), 16);
    const QString face = QFontInfo(font).family();
    QVERIFY2(face == QStringLiteral("IPAPGothic") || face == QStringLiteral("IPA Pゴシック"), qPrintable(face));
  }

  // Qt's dialogs and the error box show Latin text in the face fontconfig
  // gives it in the C locale, also under a Japanese locale, where its
  // sans-serif is a Japanese face with monospaced Latin letters.
  void dialogsTakeTheLatinFaceOfTheCLocale() {
    QProcess match;
    QProcessEnvironment c = QProcessEnvironment::systemEnvironment();
    c.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    c.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    c.remove(QStringLiteral("LANGUAGE"));
    match.setProcessEnvironment(c);
    match.start(QStringLiteral("fc-match"),
                {QStringLiteral("-f"), QStringLiteral("%{family[0]}"), QStringLiteral("sans-serif")});
    if (!match.waitForFinished() || match.exitCode() != 0) QSKIP("fc-match did not run");
    const QString latin = QString::fromUtf8(match.readAllStandardOutput());
    QVERIFY(!latin.isEmpty());

    tk::UseDialogFont();
    QMessageBox box;
    QFileDialog dialog;
    for (const QWidget* widget : {static_cast<const QWidget*>(&box), static_cast<const QWidget*>(&dialog)}) {
      QCOMPARE(QFontInfo(widget->font()).family(), latin);
      const QFontMetrics metrics(widget->font());
      QVERIFY(metrics.horizontalAdvance(QStringLiteral("iiii")) < metrics.horizontalAdvance(QStringLiteral("MMMM")));
    }
  }
};

QTEST_MAIN(FontsTest)
#include "FontsTest.moc"
