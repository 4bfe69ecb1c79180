/*
 * Drives the TForm1 window through its own buttons, fields and keys, then checks the canvas
 * pixels, the engine's settings, the focus and the files written. Tests that meet a dialog mostly
 * install an Answer callback in its place, so that nothing blocks and the request or error text
 * can be examined. The engine behind engine::TheEngine() is shared by the windows, while fields,
 * canvas and dialogs belong to one window. File tests answer with relative names, which resolve in
 * one temporary folder because init() makes it the current directory first. Slots ending in _data
 * supply the rows for the slot of the same name.
 */
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QFile>
#include <QMenu>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cerrno>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "tests/toolkit/ScratchHome.h"
#include "engine/Engine.h"
#include "runtime/Bitmap8.h"
#include "runtime/Color.h"
#include "runtime/FileErrors.h"

namespace {

// Differs from the blue that a new window starts with, so a test can tell a kept line colour from
// a reset one.
const rtl::TColor kOrange = rtl::RGBColor(250, 128, 10);

// Entry i is the start text of Edits()[i], which is Edit<i+1>: entry 4 is the axiom in Edit5,
// entry 8 the text of Edit9. The parameter file holds the same ten texts in the same order after
// its depth line.
const char* const kDefaultTexts[10] = {"90",
                                       "36",
                                       "1.0",
                                       "0.0",
                                       "[X]++[X]++[X]++[X]++[X]",
                                       "W=YF++ZF----XF[-YF----WF]++",
                                       "X=+YF--ZF[---WF--XF]+",
                                       "Y=-WF++XF[+++YF++ZF]-",
                                       "Z=--YF++++WF[+ZF++++XF]--XF",
                                       "F="};

// The frame is one pixel wide on a canvas of 400 by 400, hence the coordinates 0 and 399.
bool OnFrame(int x, int y) { return x == 0 || y == 0 || x == 399 || y == 399; }

// Takes Width() bytes from each row, one per pixel, so anything stored between rows stays out. The
// result is a copy, which a test can hold as a snapshot while the canvas is drawn on.
std::vector<std::uint8_t> Pixels(const rtl::Bitmap8& bitmap) {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < bitmap.Height(); ++y) pixels.insert(pixels.end(), bitmap.Row(y), bitmap.Row(y) + bitmap.Width());
  return pixels;
}

// The edges start inverted, so the first pixel found sets all four of them. With count 0 they keep
// INT_MAX and INT_MIN and describe no area, so check count before relying on them.
struct Extent {
  int count = 0, left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
};

// Where pixels of color lie on the canvas; also fails on any pixel that is
// neither the frame, white nor color.
Extent PixelsOf(const rtl::Bitmap8& canvas, rtl::TColor color, bool* foreign) {
  Extent e;
  *foreign = false;
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) {
      const rtl::TColor c = canvas.ColorAt(x, y);
      // Frame pixels are passed over whatever their colour. The black frame therefore neither
      // counts as foreign nor adds to the count when black is the colour asked for.
      if (OnFrame(x, y)) continue;
      if (c == color) {
        ++e.count;
        e.left = std::min(e.left, x), e.right = std::max(e.right, x);
        e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
      } else if (c != rtl::clWhite) {
        *foreign = true;
      }
    }
  }
  return e;
}

// Built during static initialization, so it exists before QTEST_MAIN creates the application, and
// it lasts until the program ends.
const ScratchHome home;

// A parameter file whose axiom and first rule are given; the other lines are
// the start values.
QByteArray FileWith(const QByteArray& axiom, const QByteArray& rule1) {
  // Gives eleven CR LF lines: depth 5, then the ten fields. The axiom is line six and lands in
  // Edit5, rule1 is line seven and lands in Edit6. Both are taken as raw bytes, so a row can pass
  // text in any encoding or in none.
  return "5\r\n90\r\n36\r\n1.0\r\n0.0\r\n" + axiom + "\r\n" + rule1 +
         "\r\nX=+YF--ZF[---WF--XF]+\r\nY=-WF++XF[+++YF++ZF]-\r\nZ=--YF++++WF[+ZF++++XF]--XF\r\nF=\r\n";
}

// Whether the canvas control, painted now, shows its bitmap pixel for pixel.
bool ShowsItsBitmap(TCanvasImage& image) {
  // grab() makes the widget paint itself into a pixmap, so this checks the painting code and not
  // only the bitmap. Pixels are compared one to one, which needs a device pixel ratio of 1.
  const QImage shown = image.grab().toImage();
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 400; ++x) {
      const QColor seen = shown.pixelColor(x, y);
      if (rtl::RGBColor(seen.red(), seen.green(), seen.blue()) != image.Picture().ColorAt(x, y)) return false;
    }
  return true;
}

// A window whose error box records its texts.
struct Window {
  TForm1 form;
  // Texts in the order the boxes came up; an empty vector means that no error was reported.
  std::vector<std::string> errors;
  Window() {
    // The installed Answer stands in for the real modal box, so a failing command returns to the
    // test at once. The callback holds this, so a Window must stay at the address where it was
    // built.
    form.ErrorDisplay.Answer = [this](const tk::ErrorBoxContent& box) { errors.push_back(box.Text); };
  }
  // Shown and active, so that keys reach its focus widget.
  bool ShowActive() {
    form.show();
    // Key tests need a focus widget, and Qt gives one only while a window is active. The wait ends
    // with false after a timeout, so callers wrap the call in QVERIFY.
    QApplication::setActiveWindow(&form);
    return QTest::qWaitForWindowActive(&form);
  }
};

// Records which of the watched widgets paint, in order, and whether the
// busy indicator was on at each paint.
class PaintLog : public QObject {
 public:
  // The log is declared after the Window in the tests and so is destroyed first, which keeps
  // indicator_ valid for as long as the filter can run.
  PaintLog(std::initializer_list<QWidget*> widgets, const QWidget* indicator) : indicator_(indicator) {
    for (QWidget* widget : widgets) widget->installEventFilter(this);
  }
  // Holds object names, with " (idle)" added when the indicator was hidden. A search for the plain
  // name thus finds only paints made while the indicator was on.
  QStringList paints;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A filter sees the event before the widget does, so the entry is made before the painting.
    // Returning false passes the event on; returning true would leave the widget unpainted.
    if (event->type() == QEvent::Paint)
      paints << watched->objectName() + (indicator_->isVisible() ? QString() : QStringLiteral(" (idle)"));
    return false;
  }

 private:
  const QWidget* indicator_;
};

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  // The marker keeps a file that cannot be opened apart from one that is empty.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // QVERIFY in a helper records the failure and leaves only this helper by default; the calling
  // test goes on. The file is flushed and closed when file goes out of scope, so the window can
  // read it as soon as the call returns.
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Answers every file dialog of the window with name.
void AnswerWith(TForm1& form, const QString& name) {
  // Captures name by value, because the callbacks stay in the dialogs after this function has
  // returned.
  const auto reply = [name](const tk::TFileDialogRequest&) {
    // The second value is the chosen file type entry, counted from 1.
    return std::optional<tk::TFileDialogReply>({name.toStdString(), 1});
  };
  form.OpenDialog1.Answer = reply;
  form.SaveDialog1.Answer = reply;
}

// Decodes as UTF-8 for comparison with string literals; ReadBytes serves where the exact bytes
// matter.
QString Read(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("<missing>");
  return QString::fromUtf8(file.readAll());
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, a data-driven one once per row.
// initTestCase, init and cleanupTestCase are hooks called around them and not tests themselves.
// The temporary folder is shared by the whole run, so files left by one test are still there in
// the next and tests use names of their own.
class Unit1Test : public QObject {
  Q_OBJECT

  QTemporaryDir folder_;
  QString startDir_;

  QString Path(const QString& name) const { return QDir(folder_.path()).filePath(name); }

  // Writes bytes to name and loads them into w; from then on w's file
  // dialogs answer name.
  void Load(Window& w, const QString& name, const QByteArray& bytes) {
    // The file has to be complete before the click, since Button7 reads it during that call. A
    // later click on Button6 writes to the same name.
    WriteBytes(Path(name), bytes);
    AnswerWith(w.form, name);
    w.form.Button7->click();
  }

 private slots:
  void initTestCase() {
    QVERIFY(folder_.isValid());
    startDir_ = QDir::currentPath();
  }
  // Runs before each test and each data row, so every one of them starts in the temporary folder
  // whatever the one before did.
  void init() { QDir::setCurrent(folder_.path()); }
  // Leaves the temporary folder before folder_ is destroyed and removes it; Windows, for one,
  // cannot delete a current directory.
  void cleanupTestCase() { QDir::setCurrent(startDir_); }

  void startState() {
    Window w;
    w.form.show();
    const rtl::Bitmap8& canvas = w.form.Image1->Picture();
    QCOMPARE(canvas.Width(), 400);
    QCOMPARE(canvas.Height(), 400);
    // Grabbed once, outside the loops: a grab for each of the 160,000 pixels would repaint the
    // canvas every time.
    const QImage shown = w.form.Image1->grab().toImage();
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 400; ++x) {
        const rtl::TColor expected = OnFrame(x, y) ? rtl::clBlack : rtl::clWhite;
        // Stops at the first wrong pixel and names its place, which a comparison of whole images
        // would not tell.
        if (canvas.ColorAt(x, y) != expected) QFAIL(qPrintable(QString("canvas pixel %1,%2").arg(x).arg(y)));
        const QColor seen = shown.pixelColor(x, y);
        if (rtl::RGBColor(seen.red(), seen.green(), seen.blue()) != expected)
          QFAIL(qPrintable(QString("shown pixel %1,%2").arg(x).arg(y)));
      }
    }
    // isHidden() asks whether the widget itself is hidden, whereas isVisible() is also false when
    // just its window is not shown.
    QVERIFY(w.form.Image2->isHidden());
    QCOMPARE(w.form.Image2->size(), QSize(25, 25));
    const auto edits = w.form.Edits();
    for (std::size_t i = 0; i < edits.size(); ++i) {
      QCOMPARE(edits[i]->text(), QString::fromUtf8(kDefaultTexts[i]));
      // QLineEdit stops at 32767 characters by default, which would cut a long axiom;
      // longTextReachesTheEngineWhole depends on this limit being lifted.
      QCOMPARE(edits[i]->maxLength(), INT_MAX);
    }
    // The position is the depth, saved as the first line of a parameter file.
    QCOMPARE(w.form.DigitBar1->Position(), 5);
    QCOMPARE(w.form.RadioGroup1->ItemIndex(), 0);
    QCOMPARE(w.form.RadioGroup1->Button(0)->text(), QStringLiteral("まとめて描く"));
    QCOMPARE(engine::TheEngine().Settings.LineColor, rtl::clBlue);
    QCOMPARE(w.form.windowTitle(), QStringLiteral("L-system"));
    QVERIFY(w.errors.empty());
  }

  void fontsHaveTheirPixelHeights_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("pixels");
    QTest::newRow("button") << "Button1" << 12;
    QTest::newRow("radio group") << "RadioGroup1" << 12;
    QTest::newRow("label") << "Label4" << 16;
    QTest::newRow("edit field") << "Edit5" << 16;
    QTest::newRow("digit bar") << "DigitBar1" << 19;
  }
  void fontsHaveTheirPixelHeights() {
    QFETCH(QString, control);
    QFETCH(int, pixels);
    Window w;
    auto* widget = w.form.findChild<QWidget*>(control);
    QVERIFY(widget);
    // pixelSize() returns -1 for a font whose size was set in points, so this also shows that the
    // size was given in pixels.
    QCOMPARE(widget->font().pixelSize(), pixels);
    QCOMPARE(widget->font().family(), w.form.font().family());
  }

  void scrollBarsAppearInASmallWindow() {
    Window w;
    w.form.show();
    auto* scroll = w.form.findChild<QScrollArea*>();
    QVERIFY(scroll);
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    QVERIFY(!scroll->verticalScrollBar()->isVisible());
    w.form.resize(500, 300);
    // The resize reaches the scroll area through the event loop, so its bars can be asked only
    // after the events have been handled.
    QCoreApplication::processEvents();
    QVERIFY(scroll->horizontalScrollBar()->isVisible());
    QVERIFY(scroll->verticalScrollBar()->isVisible());
  }

  void eachStartSeedsTheGeneratorAnew() {
    TForm1 first;
    // Both windows share the engine's one generator. Its state is read before the second window
    // exists, and any difference afterwards comes from building that window.
    const std::uint32_t seed = engine::TheEngine().Random.State();
    TForm1 second;
    QVERIFY(engine::TheEngine().Random.State() != seed);
  }

  void longTextReachesTheEngineWhole() {
    Window w;
    // The wide letter takes three bytes in UTF-8, so the engine should get 40003 bytes. It stands
    // at the very end, where any cut would lose it.
    const QString axiom = QString(40000, QLatin1Char('+')) + QStringLiteral("Ｆ");
    w.form.Edit5->setText(axiom);
    QCOMPARE(w.form.FieldTexts()[4], axiom.toUtf8().toStdString());
  }

  void drawPaintsTheFigureInsideTheSquare() {
    Window w;
    w.form.show();
    w.form.Button1->click();
    QVERIFY(w.errors.empty());
    bool foreign = false;
    const Extent blue = PixelsOf(w.form.Image1->Picture(), rtl::clBlue, &foreign);
    QVERIFY(!foreign);
    // The bound only tells a drawn figure from an empty or nearly empty canvas; it is not an exact
    // pixel count.
    QVERIFY(blue.count > 1000);
    // The default figure fills the height of the square from 10 to 390 exactly, while its sides
    // need only stay within that square.
    QCOMPARE(blue.top, 10);
    QCOMPARE(blue.bottom, 390);
    QVERIFY(blue.left >= 10);
    QVERIFY(blue.right <= 390);
    QVERIFY(w.form.Image2->isHidden());
    QVERIFY(ShowsItsBitmap(*w.form.Image1));
  }

  void failedDrawShowsItsMessage_data() {
    QTest::addColumn<QStringList>("fields");  // "n=text" puts text into Edit<n>
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("message");
    // Fields that a row does not name keep their start texts, so each row has a single cause of
    // failure. The message quotes the text as entered, here an empty one.
    QTest::newRow("empty noise") << QStringList{"4="} << 5 << "'' は浮動小数点数ではありません.";
    QTest::newRow("not a number") << QStringList{"1=ninety"} << 5 << "'ninety' は浮動小数点数ではありません.";
    // The largest double is about 1.8e308, so 1e400 is well formed but out of range and gets the
    // overflow message, not the one for text that is no number.
    QTest::newRow("beyond double") << QStringList{"2=1e400"} << 5 << "浮動小数点数のオーバーフロー.";
    // f keeps the identity rule, so its one move has length 0 at depth 1.
    QTest::newRow("zero extent") << QStringList{"3=0", "5=f", "10="} << 1 << "0 による浮動小数点数除算.";
  }
  void failedDrawShowsItsMessage() {
    QFETCH(QStringList, fields);
    QFETCH(int, depth);
    QFETCH(QString, message);
    Window w;
    w.form.show();
    const std::vector<std::uint8_t> before = Pixels(w.form.Image1->Picture());
    for (const QString& field : fields) {
      // Splits at the first "=" only, so rules keep theirs: "5=f" sets Edits()[4] to "f", and
      // "10=" gives number 10, index 9 and an empty text.
      const qsizetype eq = field.indexOf('=');
      w.form.Edits()[std::size_t(field.left(eq).toInt() - 1)]->setText(field.mid(eq + 1));
    }
    w.form.DigitBar1->SetPosition(depth);
    w.form.Button1->click();
    // Compares the whole list, so a second box for the same failure would also be caught.
    QCOMPARE(w.errors, std::vector<std::string>{message.toStdString()});
    // A failed Draw leaves the busy indicator on, unlike a finished or a stopped one.
    QVERIFY(!w.form.Image2->isHidden());
    // The failure comes before anything reaches the canvas, so the former picture survives byte
    // for byte.
    QVERIFY(Pixels(w.form.Image1->Picture()) == before);
  }

  // The indicator is painted before the passes; mode 1 repaints the canvas
  // once per segment while the command runs, mode 0 leaves the canvas to the
  // event loop. The window may paint the indicator again meanwhile.
  void drawingModeDecidesTheRepaints_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("canvasPaints");
    QTest::newRow("all at once") << 0 << 0;
    // The axiom "f+f+f+f" draws four segments, and at depth 0 no rule is applied to it, hence four
    // canvas paints.
    QTest::newRow("one after another") << 1 << 4;
  }
  void drawingModeDecidesTheRepaints() {
    QFETCH(int, mode);
    QFETCH(int, canvasPaints);
    Window w;
    w.form.show();
    // The window's first paints have to be over before the log is installed, or they would be
    // counted as paints of the Draw.
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    QCoreApplication::processEvents();
    w.form.Edit5->setText("f+f+f+f");
    w.form.Edit2->setText("90");
    w.form.DigitBar1->SetPosition(0);
    w.form.RadioGroup1->Button(mode)->setChecked(true);
    PaintLog log({w.form.Image1, w.form.Image2}, w.form.Image2);
    w.form.Button1->click();
    // first() needs a list that is not empty, so this check has to come before the next one.
    QVERIFY(!log.paints.empty());
    QCOMPARE(log.paints.first(), QStringLiteral("Image2"));
    QCOMPARE(log.paints.count(QStringLiteral("Image1")), canvasPaints);
    // The plain names account for every entry, so nothing was painted with the indicator off. In
    // mode 1 that is four canvas paints plus at least one of the indicator.
    QCOMPARE(log.paints.count(QStringLiteral("Image1")) + log.paints.count(QStringLiteral("Image2")),
             log.paints.size());
    QVERIFY(w.errors.empty());
    QVERIFY(w.form.Image2->isHidden());
  }

  // Esc or the close box stops a running Draw: no box, the indicator goes,
  // the fields stay, and the canvas keeps and shows what was drawn. The stop
  // comes once the Draw has painted `paints` times (the indicator, then in
  // mode 1 each segment), from a timer that the window serves meanwhile.
  void stoppedDrawKeepsWhatWasDrawn_data() {
    QTest::addColumn<QStringList>("fields");  // "n=text" puts text into Edit<n>
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("paints");
    QTest::addColumn<bool>("close");
    // Nine to the power 14 noisy moves, each walked: hours of measuring.
    const QStringList endless{"4=0.1", "5=A", "6=A=fAAAAAAAAA"};
    // Depth 14 is the largest the window takes; loadParameters shows a 20 clamped to it. With
    // paints at 1 the stop follows the first paint of the indicator.
    QTest::newRow("Esc, longest default figure") << QStringList{} << 14 << 0 << 1 << false;
    // Nine A for each A over 14 steps come to about 2.3e13 moves, so this row can end only through
    // the stop.
    QTest::newRow("Esc, endless noisy figure") << endless << 14 << 0 << 1 << false;
    // Fifty paints include the indicator's own, so dozens of segments are already on the canvas
    // when Esc arrives.
    QTest::newRow("Esc, one after another") << QStringList{} << 7 << 1 << 50 << false;
    QTest::newRow("close box, endless noisy figure") << endless << 14 << 0 << 1 << true;
  }
  void stoppedDrawKeepsWhatWasDrawn() {
    QFETCH(QStringList, fields);
    QFETCH(int, depth);
    QFETCH(int, mode);
    QFETCH(int, paints);
    QFETCH(bool, close);
    Window w;
    QVERIFY(w.ShowActive());
    for (const QString& field : fields) {
      const qsizetype eq = field.indexOf('=');
      w.form.Edits()[std::size_t(field.left(eq).toInt() - 1)]->setText(field.mid(eq + 1));
    }
    // Taken after the row's fields are set and before the Draw, to show that a stop does not put
    // any field back.
    const std::array<std::string, 10> texts = w.form.FieldTexts();
    const std::vector<std::uint8_t> before = Pixels(w.form.Image1->Picture());
    w.form.DigitBar1->SetPosition(depth);
    w.form.RadioGroup1->Button(mode)->setChecked(true);
    PaintLog log({w.form.Image1, w.form.Image2}, w.form.Image2);
    QTimer stopper;
    // click() does not return until the Draw ends, so the stop cannot be sent from the lines after
    // it. The timer fires inside the click, whenever the Draw lets the window handle events.
    QObject::connect(&stopper, &QTimer::timeout, [&] {
      if (log.paints.size() < paints) return;
      // Stopped before the key or the close is sent, so that the timer cannot send a second one
      // while the first is being handled.
      stopper.stop();
      if (close) w.form.close();
      else QTest::keyClick(&w.form, Qt::Key_Escape);
    });
    stopper.start(1);
    w.form.Button1->click();
    QVERIFY(w.errors.empty());
    // Esc ends only the Draw and leaves the window open; the close box ends the Draw and closes
    // the window as well.
    QCOMPARE(w.form.isVisible(), !close);
    QVERIFY(w.form.Image2->isHidden());
    QVERIFY(w.form.FieldTexts() == texts);
    const std::vector<std::uint8_t> after = Pixels(w.form.Image1->Picture());
    // In the mode 0 rows the stop comes before any of the figure is on the canvas. In mode 1 the
    // segments drawn so far must remain.
    QCOMPARE(after != before, mode == 1);
    if (!close) QVERIFY(ShowsItsBitmap(*w.form.Image1));
  }

  void clearRestoresTheStartCanvas() {
    Window w;
    const std::vector<std::uint8_t> start = Pixels(w.form.Image1->Picture());
    w.form.Button1->click();
    // Makes sure that there is something to clear; otherwise the next comparison would hold even
    // if Button2 did nothing.
    QVERIFY(Pixels(w.form.Image1->Picture()) != start);
    w.form.Button2->click();
    QVERIFY(Pixels(w.form.Image1->Picture()) == start);
    // The black pen left by Clear does not colour the next figure.
    w.form.Button1->click();
    bool foreign = false;
    QVERIFY(PixelsOf(w.form.Image1->Picture(), rtl::clBlue, &foreign).count > 1000);
    QVERIFY(!foreign);
    QVERIFY(w.errors.empty());
  }

  void colourDialogKeepsItsOwnColour() {
    Window w;
    std::vector<rtl::TColor> opened;
    auto answer = [&](std::optional<rtl::TColor> choice) {
      // choice is copied, since the callback runs after answer() has returned, while opened is
      // shared so that both dialogs add to one list. An empty choice plays the part of Cancel.
      w.form.ColorDialog1.Answer = [&opened, choice](tk::TColorDialogState& state) {
        // Recorded before the choice is written, so opened holds the colour each dialog started
        // with and not the one it ended with.
        opened.push_back(state.Color);
        if (choice) state.Color = *choice;
        return choice.has_value();
      };
    };
    answer(kOrange);
    w.form.Button4->click();
    QCOMPARE(engine::TheEngine().Settings.LineColor, kOrange);
    answer(std::nullopt);
    w.form.Button4->click();
    // The first dialog opens at black although the line colour is blue, and the second at the
    // orange picked before: the dialog remembers its own colour and does not take it from
    // LineColor.
    QCOMPARE(opened, (std::vector<rtl::TColor>{rtl::clBlack, kOrange}));
    QCOMPARE(engine::TheEngine().Settings.LineColor, kOrange);

    // Drawn in the palette's nearest colour; LineColor keeps the exact value.
    w.form.Button1->click();
    // The canvas stores palette indices, so the pixels to look for have the palette entry nearest
    // to the orange, which need not be the orange itself.
    const rtl::TColor nearest = rtl::Bitmap8::Palette()[rtl::Bitmap8::NearestIndex(kOrange)];
    bool foreign = false;
    QVERIFY(PixelsOf(w.form.Image1->Picture(), nearest, &foreign).count > 1000);
    QVERIFY(!foreign);
  }

  void quitClosesTheWindow() {
    Window w;
    w.form.show();
    w.form.Button5->click();
    QVERIFY(!w.form.isVisible());
  }

  void tabOrder() {
    Window w;
    QVERIFY(w.ShowActive());
    TForm1& f = w.form;
    // Twenty entries reached by nineteen Tabs. Button1 stands at both ends to show that the order
    // wraps. The order does not follow the buttons' numbers: Button6 and Button7 come after the
    // fields and the radio group.
    const std::vector<QWidget*> expected{f.Button1,
                                         f.Button2,
                                         f.Button3,
                                         f.Button4,
                                         f.Button5,
                                         f.DigitBar1,
                                         f.Edit1,
                                         f.Edit2,
                                         f.Edit3,
                                         f.Edit4,
                                         f.Edit5,
                                         f.Edit6,
                                         f.Edit7,
                                         f.Edit8,
                                         f.Edit9,
                                         f.Edit10,
                                         f.RadioGroup1->Button(0),
                                         f.Button6,
                                         f.Button7,
                                         f.Button1};
    // The window starts with the focus on the first tab stop.
    std::vector<QWidget*> seen{QApplication::focusWidget()};
    for (std::size_t i = 1; i < expected.size(); ++i) {
      // The key goes to whatever has the focus at that moment, because each Tab moves it.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      seen.push_back(QApplication::focusWidget());
    }
    QCOMPARE(seen, expected);
  }

  // The radio group is one tab stop: Tab and Shift+Tab enter it at the
  // selected item, whichever it is.
  void tabEntersTheRadioGroupAtTheSelectedItem_data() {
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("backwards");
    // Edit10 and Button6 are the group's neighbours in the tab order, so one key press from either
    // must land in the group.
    QTest::newRow("first item, Tab") << 0 << "Edit10" << false;
    QTest::newRow("first item, Shift+Tab") << 0 << "Button6" << true;
    QTest::newRow("second item, Tab") << 1 << "Edit10" << false;
    QTest::newRow("second item, Shift+Tab") << 1 << "Button6" << true;
  }
  void tabEntersTheRadioGroupAtTheSelectedItem() {
    QFETCH(int, selected);
    QFETCH(QString, from);
    QFETCH(bool, backwards);
    Window w;
    QVERIFY(w.ShowActive());
    w.form.RadioGroup1->SetItemIndex(selected);
    auto* start = w.form.findChild<QWidget*>(from);
    QVERIFY(start);
    start->setFocus();
    // Shift+Tab is sent as Key_Tab with the Shift modifier, which Qt treats as a step backwards,
    // the same as Key_Backtab.
    QTest::keyClick(start, Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(QApplication::focusWidget(), w.form.RadioGroup1->Button(selected));
    // Entering moves the focus only; the selection must not change.
    QCOMPARE(w.form.RadioGroup1->ItemIndex(), selected);
    // Leaving goes on past the group.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    // The cast is needed because the two branches have different pointer types. A step that
    // stopped at the other radio item would fail here.
    QCOMPARE(QApplication::focusWidget(), backwards ? static_cast<QWidget*>(w.form.Edit10) : w.form.Button6);
  }

  void arrowKeysMoveBetweenControlsThatDoNotClaimThem_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    QTest::newRow("down from a button") << "Button1" << int(Qt::Key_Down) << "Button2";
    QTest::newRow("right from a button") << "Button2" << int(Qt::Key_Right) << "Button3";
    QTest::newRow("up from a button") << "Button3" << int(Qt::Key_Up) << "Button2";
    // Button7 is the last stop in the tab order, so going left from the first one wraps around to
    // it.
    QTest::newRow("left wraps to the last") << "Button1" << int(Qt::Key_Left) << "Button7";
    // Equal start and target mean that the control uses the arrow itself and the focus stays.
    QTest::newRow("edit keeps the arrows") << "Edit1" << int(Qt::Key_Down) << "Edit1";
    QTest::newRow("digit bar keeps the arrows") << "DigitBar1" << int(Qt::Key_Up) << "DigitBar1";
  }
  void arrowKeysMoveBetweenControlsThatDoNotClaimThem() {
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    Window w;
    QVERIFY(w.ShowActive());
    auto named = [&](const QString& name) { return w.form.findChild<QWidget*>(name); };
    // Both names are checked first, since a misspelt one gives a null pointer that the lines below
    // would dereference.
    QVERIFY(named(from) && named(to));
    named(from)->setFocus();
    QTest::keyClick(named(from), Qt::Key(key));
    QCOMPARE(QApplication::focusWidget(), named(to));
  }

  // The arrow keys move through the radio items, wrapping around, and select
  // the item they reach.
  void arrowKeysSelectRadioItems_data() {
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("reached");
    QTest::newRow("down to the second") << 0 << int(Qt::Key_Down) << 1;
    QTest::newRow("right to the second") << 0 << int(Qt::Key_Right) << 1;
    QTest::newRow("up from the second") << 1 << int(Qt::Key_Up) << 0;
    // With two items, one step on from index 1 leads back to 0.
    QTest::newRow("down from the last wraps") << 1 << int(Qt::Key_Down) << 0;
    QTest::newRow("up from the first wraps") << 0 << int(Qt::Key_Up) << 1;
    QTest::newRow("left from the first wraps") << 0 << int(Qt::Key_Left) << 1;
  }
  void arrowKeysSelectRadioItems() {
    QFETCH(int, selected);
    QFETCH(int, key);
    QFETCH(int, reached);
    Window w;
    QVERIFY(w.ShowActive());
    w.form.RadioGroup1->SetItemIndex(selected);
    w.form.RadioGroup1->Button(selected)->setFocus();
    // The key is sent to the item itself; both the focus and the index are checked afterwards,
    // since an arrow has to move the two together.
    QTest::keyClick(w.form.RadioGroup1->Button(selected), Qt::Key(key));
    QCOMPARE(QApplication::focusWidget(), w.form.RadioGroup1->Button(reached));
    QCOMPARE(w.form.RadioGroup1->ItemIndex(), reached);
  }

  // Accelerators press their buttons (Qt animates the press, so the click
  // arrives from the event loop).
  void altLetterPressesTheButton() {
    Window w;
    QVERIFY(w.ShowActive());
    w.form.Edit1->setFocus();
    // The spy has to be in place before the key is sent, or it could miss the click.
    QSignalSpy clicked(w.form.Button1, &QPushButton::clicked);
    QTest::keyClick(w.form.Edit1, Qt::Key_D, Qt::AltModifier);
    // wait() runs the event loop, and that loop cannot end while slots connected to clicked are
    // still running. The figure is therefore complete when the canvas is read below.
    QVERIFY(clicked.wait());
    bool foreign = false;
    QVERIFY(PixelsOf(w.form.Image1->Picture(), rtl::clBlue, &foreign).count > 1000);
  }

  // Enter presses the focused button only; the window has no default and
  // no cancel button, so Enter in a field and Escape press nothing.
  void enterPressesTheFocusedButtonOnly_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("clicked");
    // Button2 only clears the canvas, so a real press opens no dialog that would hold up the test.
    QTest::newRow("Return on a button") << "Button2" << int(Qt::Key_Return) << QStringList{"Button2"};
    QTest::newRow("Enter on a button") << "Button2" << int(Qt::Key_Enter) << QStringList{"Button2"};
    QTest::newRow("Return in a field") << "Edit1" << int(Qt::Key_Return) << QStringList{};
    QTest::newRow("Escape on a button") << "Button2" << int(Qt::Key_Escape) << QStringList{};
  }
  void enterPressesTheFocusedButtonOnly() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QStringList, clicked);
    Window w;
    QVERIFY(w.ShowActive());
    QStringList seen;
    // Listens to every push button, so a press of the wrong one, or of two at once, shows up in
    // seen as well.
    for (QPushButton* button : w.form.findChildren<QPushButton*>())
      QObject::connect(button, &QPushButton::clicked, [&seen, button] { seen << button->objectName(); });
    auto* widget = w.form.findChild<QWidget*>(focus);
    QVERIFY(widget);
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key(key));
    QCOMPARE(seen, clicked);
  }

  void saveParametersWritesTheFields() {
    Window w;
    std::vector<tk::TFileDialogRequest> requests;
    w.form.SaveDialog1.Answer = [&](const tk::TFileDialogRequest& request) {
      requests.push_back(request);
      // The name is typed without an extension, and the file read below is start.dat, so the save
      // adds it.
      return std::optional<tk::TFileDialogReply>({"start", 1});
    };
    w.form.Button6->click();
    QVERIFY(w.errors.empty());
    QCOMPARE(requests.size(), 1u);
    QVERIFY(requests[0].Save);
    // The dialog is offered the current directory, which init() has set to the temporary folder.
    QCOMPARE(requests[0].Directory, folder_.path().toStdString());
    QCOMPARE(requests[0].Filters.size(), 2u);
    QCOMPARE(requests[0].Filters[0].Description, std::string("Data files (*.dat)"));
    QCOMPARE(Read(Path("start.dat")), QStringLiteral("5\r\n90\r\n36\r\n1.0\r\n0.0\r\n[X]++[X]++[X]++[X]++[X]\r\n"
                                                     "W=YF++ZF----XF[-YF----WF]++\r\nX=+YF--ZF[---WF--XF]+\r\n"
                                                     "Y=-WF++XF[+++YF++ZF]-\r\nZ=--YF++++WF[+ZF++++XF]--XF\r\nF=\r\n"));
    // The eleven lines hold 132 characters and 22 bytes of line ends, 154 in all. The size would
    // show a leading byte-order mark, which fromUtf8 drops from the text compared above.
    QCOMPARE(QFile(Path("start.dat")).size(), 154);
  }

  void parametersRoundTripThroughTheControls() {
    Window w;
    // The spaces at both ends would reveal any trimming on the way out or in.
    const QString axiom = QStringLiteral(" 日本語の軸 [X] ");
    w.form.Edit5->setText(axiom);
    w.form.Edit10->clear();
    w.form.DigitBar1->SetPosition(9);
    const auto reply = [](const tk::TFileDialogRequest&) {
      return std::optional<tk::TFileDialogReply>({"round.dat", 1});
    };
    w.form.SaveDialog1.Answer = reply;
    w.form.Button6->click();

    // A second window starts from the default texts and depth 5, so the values found in it can
    // only have come from the file.
    Window other;
    other.form.OpenDialog1.Answer = reply;
    other.form.Button7->click();
    QVERIFY(other.errors.empty());
    QCOMPARE(other.form.DigitBar1->Position(), 9);
    QCOMPARE(other.form.Edit5->text(), axiom);
    QCOMPARE(other.form.Edit10->text(), QString());
    QCOMPARE(other.form.Edit9->text(), QString::fromUtf8(kDefaultTexts[8]));
  }

  // Loading sets the depth and the fields only: no drawing, no colour or
  // mode change; a bad first line changes nothing.
  void loadParameters_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("edit1");
    QTest::addColumn<QString>("edit3");
    QTest::addColumn<QString>("message");
    // Line one is the depth, clamped from 20 to 14. A and B go to Edit1 and Edit2, and the fields
    // without a line, such as Edit3, become empty rather than keeping their start texts.
    QTest::newRow("three lines, depth clamped") << QByteArray("20\r\nA\r\nB\r\n") << 14 << "A"
                                                << ""
                                                << "";
    // A lone LF ends a line just as CR LF does, and a depth below the range becomes 0.
    QTest::newRow("negative depth") << QByteArray("-3\nx\ny\nz\n") << 0 << "x"
                                    << "z"
                                    << "";
    // "7.0" is refused as a depth although it is a whole number, and the A after it must not reach
    // Edit1.
    QTest::newRow("not an integer") << QByteArray("7.0\r\nA\r\n") << 5 << "90"
                                    << "1.0"
                                    << "'7.0' は整数ではありません.";
    // Empty bytes tell the test not to create the file at all.
    QTest::newRow("missing file") << QByteArray() << 5 << "90"
                                  << "1.0"
                                  << "ファイルが見つかりません.";
  }
  void loadParameters() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, depth);
    QFETCH(QString, edit1);
    QFETCH(QString, edit3);
    QFETCH(QString, message);
    // Each row gets a file name of its own, made from its tag, so the missing file cannot have
    // been left behind by another row.
    const QString name = QStringLiteral("load-%1.dat").arg(QTest::currentDataTag()).replace(' ', '-');
    if (!bytes.isEmpty()) {
      QFile file(Path(name));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(bytes);
    }
    Window w;
    // The mode and the colour are moved away from their start values, so that a load which reset
    // them would be noticed. The colour is set after the window is built, because a new window
    // starts from blue.
    w.form.RadioGroup1->SetItemIndex(1);
    engine::TheEngine().Settings.LineColor = kOrange;
    const std::vector<std::uint8_t> canvas = Pixels(w.form.Image1->Picture());
    w.form.OpenDialog1.Answer = [&](const tk::TFileDialogRequest&) {
      return std::optional<tk::TFileDialogReply>({name.toStdString(), 1});
    };
    w.form.Button7->click();
    QCOMPARE(w.errors,
             message.isEmpty() ? std::vector<std::string>{} : std::vector<std::string>{message.toStdString()});
    QCOMPARE(w.form.DigitBar1->Position(), depth);
    QCOMPARE(w.form.Edit1->text(), edit1);
    QCOMPARE(w.form.Edit3->text(), edit3);
    QCOMPARE(w.form.RadioGroup1->ItemIndex(), 1);
    QCOMPARE(engine::TheEngine().Settings.LineColor, kOrange);
    QVERIFY(Pixels(w.form.Image1->Picture()) == canvas);
  }

  // Each field keeps the bytes of its line: what was loaded and not edited
  // saves as it was read, whatever the bytes were.
  void loadThenSaveGivesBackTheBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("axiom");  // as Edit5 shows it
    QTest::newRow("UTF-8") << FileWith("F=ゾ", "X=日本") << "F=ゾ";
    QTest::newRow("Shift-JIS") << FileWith("F[+F\x83\x5d-F", "\x93\xfa\x96\x7b") << "F[+Fゾ-F";
    // The axiom alone would be valid UTF-8, but the rule's bytes 83 5D are not. The whole file
    // therefore counts as Shift-JIS, where C3 and BD are two half-width characters.
    QTest::newRow("Shift-JIS that is also UTF-8") << FileWith("F=\xc3\xbd", "\x83\x5d") << "F=ﾃｽ";
    QTest::newRow("mixed") << FileWith("\x83\x65", "日本") << "テ";
    // E9 begins a longer sequence in UTF-8 and in Shift-JIS, but the line ends after it. It is
    // shown as the replacement character, while the byte itself must still be saved.
    QTest::newRow("Latin-1") << FileWith("caf\xe9", "F=") << "caf\uFFFD";
    QTest::newRow("no encoding") << FileWith("\xff\xfe", "\x80") << "\uFFFD\uFFFD";
    // ED 40 and FA 5C both decode to the same character, so encoding the shown text again could
    // not give back both. Only keeping the loaded bytes can.
    QTest::newRow("NEC and IBM rows") << FileWith("\x87\x90\xed\x40\xfa\x5c", "F=") << "≒纊纊";
    // The literal is split because a hex escape would take the F that follows as one more digit.
    // The mark stands at the start of a field and not of the file, so it stays as a character.
    QTest::newRow("byte-order mark") << FileWith("\xef\xbb\xbf"
                                                 "F",
                                                 "\xef\xbb\xbf")
                                     << QChar(0xFEFF) + QStringLiteral("F");
  }
  void loadThenSaveGivesBackTheBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, axiom);
    Window w;
    Load(w, QStringLiteral("kept.dat"), bytes);
    QCOMPARE(w.form.Edit5->text(), axiom);
    // Empties the file between load and save, so the bytes compared below must have been written
    // by the window.
    WriteBytes(Path("kept.dat"), "");
    w.form.Button6->click();
    QVERIFY(w.errors.empty());
    QCOMPARE(ReadBytes(Path("kept.dat")), bytes);
  }

  // An edited field saves in the encoding it was loaded in where its
  // characters fit, else in UTF-8; the other fields keep their bytes.
  void editedFieldSavesInItsEncoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("saved");
    const QByteArray sjisRule = "\x93\xfa\x96\x7b";
    QTest::newRow("Shift-JIS") << FileWith("F", sjisRule) << "F=ゾ" << FileWith("F=\x83\x5d", sjisRule);
    // Hangul has no Shift-JIS form, so this one field goes out as UTF-8 while the rule keeps its
    // Shift-JIS bytes; one saved file can hold both encodings.
    QTest::newRow("Shift-JIS, no form there") << FileWith("F", sjisRule) << "F=한" << FileWith("F=한", sjisRule);
    QTest::newRow("UTF-8") << FileWith("F", "X=日本") << "F=ゾ" << FileWith("F=ゾ", "X=日本");
    // The line fitted neither encoding when it was loaded, so the retyped text is saved as UTF-8.
    QTest::newRow("undecodable, retyped") << FileWith("caf\xe9", "F=") << "café" << FileWith("café", "F=");
  }
  void editedFieldSavesInItsEncoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, typed);
    QFETCH(QByteArray, saved);
    Window w;
    Load(w, QStringLiteral("edited.dat"), bytes);
    // insert() replaces the selection, so the whole axiom is exchanged by one edit.
    w.form.Edit5->selectAll();
    w.form.Edit5->insert(typed);  // as typing does
    QCOMPARE(w.form.Edit5->text(), typed);
    w.form.Button6->click();
    QVERIFY(w.errors.empty());
    QCOMPARE(ReadBytes(Path("edited.dat")), saved);
  }

  // The engine reads the field's bytes: the 5D of ゾ (83 5D) loaded from a
  // Shift-JIS file is a "]", since its symbols are ASCII bytes wherever
  // they stand.
  void drawTakesTheFieldsBytes() {
    Window loaded;
    Load(loaded, QStringLiteral("zo.dat"), FileWith("F[+F\x83\x5d-F", "\x93\xfa\x96\x7b"));
    // At depth 0 the axiom is drawn as it stands, so the rule line plays no part.
    loaded.form.DigitBar1->SetPosition(0);
    loaded.form.Button1->click();
    Window typed;
    // The same axiom with the 5D read as "]" and the 83 left out; equal pictures show that the
    // engine ignores the 83.
    typed.form.Edit5->setText(QStringLiteral("F[+F]-F"));
    typed.form.DigitBar1->SetPosition(0);
    typed.form.Button1->click();
    QVERIFY(loaded.errors.empty() && typed.errors.empty());
    QVERIFY(Pixels(loaded.form.Image1->Picture()) == Pixels(typed.form.Image1->Picture()));
  }

  // Opens the field's context menu and takes its paste entry, the one with
  // the paste keys.
  static bool PasteThroughMenu(QLineEdit* edit) {
    // Sent straight to the field, with a position in both its own and the screen's coordinates, as
    // a real right click would have.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), edit->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(edit, &event);
    // Menu texts carry their keys after a tab. Matching on the keys instead of the caption finds
    // the entry in any language.
    const QString keys = QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    // A popup menu is a window of its own, so it is found among the top-level widgets and not
    // among the field's children.
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* menu = qobject_cast<QMenu*>(top);
      if (menu == nullptr || !menu->isVisible()) continue;
      for (QAction* action : menu->actions()) {
        if (!action->text().endsWith(keys)) continue;
        action->trigger();
        // Closing may delete the menu together with its actions, so the function returns without
        // touching either again.
        menu->close();
        return true;
      }
    }
    return false;
  }

  // A paste (keys or menu) or drop into a field keeps the first line of its
  // text and no Ctrl-Z; a paste goes in at the cursor, a drop here at the
  // end, and Ctrl+Z takes either back.
  void pasteAndDropKeepTheFirstLine_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("kept");
    for (const char* how : {"keys", "menu", "drop"}) {
      QTest::addRow("%s: LF", how) << how << "F=F+F\nX=XX\nY=Y"
                                   << "F=F+F";
      QTest::addRow("%s: CR LF", how) << how << "F=F\r\nX=XX"
                                      << "F=F";
      QTest::addRow("%s: CR", how) << how << "F=F\rX"
                                   << "F=F";
      QTest::addRow("%s: leading break", how) << how << "\nX=XX"
                                              << "";
      QTest::addRow("%s: Ctrl-Z", how) << how << "F\x1a=F"
                                       << "F=F";
      QTest::addRow("%s: one line", how) << how << "F=F"
                                         << "F=F";
    }
  }
  void pasteAndDropKeepTheFirstLine() {
    QFETCH(QString, how);
    QFETCH(QString, pasted);
    QFETCH(QString, kept);
    Window w;
    QVERIFY(w.ShowActive());
    tk::TEdit* edit = w.form.Edit6;
    // setText() clears the undo history, so the Ctrl+Z at the end cannot go back further than
    // "abcd".
    edit->setText(QStringLiteral("abcd"));
    edit->setCursorPosition(2);
    if (how == "drop") {
      QMimeData data;
      data.setText(pasted);
      // Four pixels from the right edge lies beyond the short text, so the drop lands after the
      // "d".
      const QPoint end(edit->width() - 4, edit->height() / 2);
      // A field takes a drop only after a drag has entered it. Both events are built by hand and
      // share data, which outlives them.
      QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(edit, &enter);
      QDropEvent dropped(QPointF(end), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(edit, &dropped);
    } else {
      QGuiApplication::clipboard()->setText(pasted);
      edit->setFocus();
      if (how == "keys") QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
      else QVERIFY(PasteThroughMenu(edit));
    }
    // With "F=F" kept, a paste between b and c gives "abF=Fcd" and a drop gives "abcdF=F". After a
    // leading break nothing is kept and the text stays "abcd".
    QCOMPARE(edit->text(), how == "drop" ? "abcd" + kept : "ab" + kept + "cd");

    AnswerWith(w.form, QStringLiteral("pasted.dat"));
    w.form.Button6->click();
    const QByteArray saved = ReadBytes(Path("pasted.dat"));
    // Eleven lines are the depth and ten fields; a line break left inside a field would add one
    // and shift the fields after it on loading.
    QCOMPARE(saved.count('\n'), 11);
    QCOMPARE(saved.count('\r'), 11);
    QVERIFY(!saved.contains('\x1a'));

    // The insertion is one step of the field's undo, as a short one is.
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(edit->text(), QStringLiteral("abcd"));
  }

  // The text controls keep the layout's places under every locale and show
  // their whole text: no label is cut or runs into another control.
  void layoutKeepsItsPlacesAndShowsEveryText_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("place");  // the layout's; labels may grow
    // Each rectangle is left, top, width and height within the client area.
    const std::pair<const char*, QRect> places[] = {
        {"Label1", {520, 40, 76, 16}},   {"Label2", {424, 48, 64, 16}},       {"Label3", {424, 96, 32, 16}},
        {"Label4", {424, 144, 130, 16}}, {"Label5", {424, 192, 55, 16}},      {"Label6", {424, 264, 112, 16}},
        {"Label7", {424, 304, 121, 16}}, {"Button1", {632, 8, 97, 25}},       {"Button2", {632, 40, 97, 25}},
        {"Button3", {632, 136, 97, 25}}, {"Button4", {632, 168, 97, 25}},     {"Button5", {632, 200, 97, 25}},
        {"Button6", {632, 72, 97, 25}},  {"Button7", {632, 104, 97, 25}},     {"Edit1", {432, 64, 73, 24}},
        {"Edit5", {432, 280, 297, 24}},  {"RadioGroup1", {568, 224, 161, 49}}};
    for (const auto& [name, place] : places) QTest::newRow(name) << QString::fromLatin1(name) << place;
  }
  void layoutKeepsItsPlacesAndShowsEveryText() {
    QFETCH(QString, control);
    QFETCH(QRect, place);
    Window w;
    w.form.show();
    auto* widget = w.form.findChild<QWidget*>(control);
    QVERIFY(widget);
    // geometry() is relative to the parent, which puts it in the same coordinates as the
    // neighbours compared with it below.
    const QRect at = widget->geometry();
    QCOMPARE(at.topLeft(), place.topLeft());
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      // A label may grow for a wider font but must not shrink below its place; other controls have
      // to match in size exactly.
      QVERIFY(at.width() >= place.width() && at.height() >= place.height());
      QVERIFY2(label->sizeHint().width() <= at.width() && label->sizeHint().height() <= at.height(),
               "the label's text is cut");
      // The text's body, from its top to its base line; with a character
      // height of 16 in a 16-pixel row, descenders may touch the frame below.
      const QRect body(at.topLeft(), QSize(at.width(), label->fontMetrics().ascent()));
      for (QWidget* other : w.form.ClientArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other != widget && other->isVisible())
          QVERIFY2(!body.intersects(other->geometry()), qPrintable("runs into " + other->objectName()));
      }
    } else {
      QCOMPARE(at.size(), place.size());
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
      // The "&" marks the accelerator and is not drawn, so it must not count towards the width.
      const QString shown = button->text().remove(QLatin1Char('&'));
      const QFontMetrics metrics(button->font());
      // Leaves four pixels for the button's edges: a button of 97 by 25 allows a caption of up to
      // 93 by 21.
      QVERIFY2(metrics.horizontalAdvance(shown) + 4 <= at.width(), "the caption is clipped");
      QVERIFY2(metrics.height() + 4 <= at.height(), "the caption is clipped");
    }
  }

  // The file type entry decides the format, never the name's extension.
  void savePictureFollowsTheEntry_data() {
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("magic");
    // The first two bytes tell the format: "BM" opens a bitmap file and FF D8 a JPEG. Here a .jpg
    // name still gets a bitmap, because entry 1 writes one.
    QTest::newRow("all files as .jpg") << 1 << "a.jpg"
                                       << "a.jpg" << QByteArray("BM");
    QTest::newRow("jpg entry as .bmp") << 2 << "b.bmp"
                                       << "b.bmp" << QByteArray("\xFF\xD8");
    QTest::newRow("jpeg entry") << 3 << "c.jpeg"
                                << "c.jpeg" << QByteArray("\xFF\xD8");
    QTest::newRow("bitmap, no extension") << 4 << "d"
                                          << "d.bmp" << QByteArray("BM");
    // The icon and metafile entries also write a bitmap, and a typed extension is left as it is.
    QTest::newRow("icon") << 5 << "e.ico"
                          << "e.ico" << QByteArray("BM");
    QTest::newRow("metafile") << 7 << "f.wmf"
                              << "f.wmf" << QByteArray("BM");
    // A name typed without an extension gets that of the format written.
    QTest::newRow("all files, no extension") << 1 << "g"
                                             << "g.bmp" << QByteArray("BM");
    QTest::newRow("jpg entry, no extension") << 2 << "図形"
                                             << "図形.jpg" << QByteArray("\xFF\xD8");
    QTest::newRow("jpeg entry, no extension") << 3 << "h"
                                              << "h.jpeg" << QByteArray("\xFF\xD8");
    // The added extension is .bmp and not .ico, since it follows the format written and not the
    // entry's label.
    QTest::newRow("icon, no extension") << 5 << "k"
                                        << "k.bmp" << QByteArray("BM");
  }
  void savePictureFollowsTheEntry() {
    QFETCH(int, entry);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QByteArray, magic);
    Window w;
    std::vector<tk::TFileDialogRequest> requests;
    w.form.SavePictureDialog1.Answer = [&](const tk::TFileDialogRequest& request) {
      requests.push_back(request);
      return std::optional<tk::TFileDialogReply>({typed.toStdString(), entry});
    };
    w.form.Button3->click();
    QVERIFY(w.errors.empty());
    QCOMPARE(requests.size(), 1u);
    QCOMPARE(requests[0].Filters.size(), 7u);
    // Entries count from 1 and the vector from 0, so this is entry 2, the one that writes .jpg.
    QCOMPARE(requests[0].Filters[1].Description, std::string("JPEG イメージファイル (*.jpg)"));
    QFile file(Path(written));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.read(2), magic);
    // The dialog keeps the entry that was chosen last.
    QCOMPARE(w.form.SavePictureDialog1.FilterIndex(), entry);
  }

  // Every dialog is a child of the window, so that window systems which place
  // windows themselves (Wayland) open it over the window; the window need not
  // be the active one.
  void everyDialogOpensOverTheWindow_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("save picture") << "Button3"
                                  << "QFileDialog";
    QTest::newRow("line colour") << "Button4"
                                 << "QColorDialog";
    QTest::newRow("save parameters") << "Button6"
                                     << "QFileDialog";
    QTest::newRow("load parameters") << "Button7"
                                     << "QFileDialog";
    QTest::newRow("error box") << "Button1"
                               << "QMessageBox";
  }
  void everyDialogOpensOverTheWindow() {
    QFETCH(QString, button);
    QFETCH(QString, dialog);
    TForm1 form;                               // the real dialogs, without answers
    form.Edit1->setText(QStringLiteral("x"));  // Draw fails at once
    QString opened;
    const QWidget* parent = nullptr;
    // The Draw runs a while before its box opens: wait for the first dialog.
    QTimer poll;
    // 500 tries at 10 ms give a dialog about five seconds to appear. After that the timer stops
    // and opened stays empty, which fails the comparison.
    int tries = 500;
    // The click below blocks inside the dialog's own event loop, and the timer goes on firing in
    // it.
    connect(&poll, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal && --tries > 0) return;
      poll.stop();
      if (!modal) return;
      // Class and parent are noted before the dialog is closed, since it may be gone once the
      // click returns.
      opened = QString::fromLatin1(modal->metaObject()->className());
      parent = modal->parentWidget();
      // reject is called by name because modal is known only as a QWidget. It closes the dialog as
      // Cancel would, which lets the click return.
      QMetaObject::invokeMethod(modal, "reject");
    });
    poll.start(10);
    form.findChild<QPushButton*>(button)->click();
    QCOMPARE(opened, dialog);
    QCOMPARE(parent, &form);
  }

  void cancelledPictureDialogWritesNothing() {
    Window w;
    w.form.SavePictureDialog1.Answer = [](const tk::TFileDialogRequest&) { return std::nullopt; };
    // The folder still holds files from earlier tests, so the listing is compared with itself and
    // not with an empty one.
    const QStringList before = QDir(folder_.path()).entryList(QDir::Files);
    w.form.Button3->click();
    QVERIFY(w.errors.empty());
    QCOMPARE(QDir(folder_.path()).entryList(QDir::Files), before);
  }

  void pictureWriteErrorIsShown() {
    Window w;
    // The folder in the answer does not exist, so creating the file fails with ENOENT. The answer
    // is relative, but the message expected below names the full path.
    w.form.SavePictureDialog1.Answer = [](const tk::TFileDialogRequest&) {
      return std::optional<tk::TFileDialogReply>({"no-such-folder/p.bmp", 4});
    };
    w.form.Button3->click();
    // The system's description follows the user's locale.
    const std::string message = "ファイル \"" + Path("no-such-folder/p.bmp").toStdString() + "\" を作成できません。" +
                                rtl::SystemErrorText(ENOENT) + ".";
    QCOMPARE(w.errors, std::vector<std::string>{message});
  }
};

// Creates the application and runs the slots. The .moc file is included because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(Unit1Test)
#include "Unit1Test.moc"
