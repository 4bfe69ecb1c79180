// TDigitBar: value rules, stepping, text, sizing, the painted image pixel by
// pixel, and the events of mouse, keys and auto-repeat in their order.
#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QtTest>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "toolkit/BitmapResource.h"
#include "toolkit/Form.h"
#include "widgets/DigitBar.h"

namespace {

// The palette the tests paint with, so that system colours have known values.
const QColor Face(212, 208, 200);   // button face
const QColor Light(255, 255, 255);  // button highlight
const QColor Dark(128, 128, 128);   // button shadow
const QColor Base(250, 250, 240);   // window
const QColor Black(0, 0, 0);
const QColor White(255, 255, 255);
const QColor Aqua(0, 255, 255);
const QColor DarkDark(0, 0, 0);         // Dark less 128
const QColor LightDark(127, 127, 127);  // Light less 128

// Opens the overridable operations to the tests and records repaint requests.
class ProbeBar : public TDigitBar {
 public:
  using TDigitBar::FormatValue;
  using TDigitBar::GetValueText;
  using TDigitBar::PositionFromY;
  using TDigitBar::PositionOffset;
  using TDigitBar::RepeatTimerTick;
  using TDigitBar::StepDown;
  using TDigitBar::StepUp;
  using TDigitBar::TDigitBar;

  // Counts requests rather than paints, so a test sees them at once without running the event
  // loop. The entry is logged before the base class acts, which keeps it in its place among the
  // other events.
  void Invalidate() override {
    ++repaints;
    if (log) log->append("repaint");
    TDigitBar::Invalidate();
  }

  int repaints = 0;
  // Null until a test sets it, so that repaints during setup go unlogged. The list belongs to the
  // test and must live as long as the bar may still repaint.
  QStringList* log = nullptr;
};

// A shown, active window holding a button, the bar and an edit field, in
// that tab order, and a log of everything the bar reports.
class Host : public QObject {
 public:
  // Builds the window first and connects the log and the handlers last, so that the bar's own
  // setup isn't reported. Every test that makes a Host starts from the same state: range 0 to 14,
  // position 5, buttons 20 high and the focus on the button before the bar.
  Host() {
    form.SetClientSize(200, 220);
    form.resize(200, 220);
    before = new QPushButton("before", form.ClientArea());
    before->setGeometry(100, 10, 60, 24);
    bar = new ProbeBar(form.ClientArea());
    // Must come before the bounds: with auto size on, the width would follow the text and the 26
    // would be lost.
    bar->SetAutoSize(false);
    bar->SetBounds(10, 10, 26, 161);
    bar->SetBtnHeight(20);
    bar->SetMax(14);
    bar->SetPosition(5);
    after = new QLineEdit("after", form.ClientArea());
    after->setGeometry(100, 50, 60, 24);
    // The bar's change notice reaches its parent as an event. Watching the client area puts it in
    // the log as "changed", between the repaint and OnChange.
    form.ClientArea()->installEventFilter(this);
    // Collects what handlers throw during event handling, so that a test can compare the messages
    // afterwards.
    form.OnException = [this](const std::exception_ptr& error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        errors.append(QString::fromUtf8(e.what()));
      }
    };
    form.show();
    form.activateWindow();
    // Focus takes effect in an active window, so the focus calls here and in the tests have to
    // wait for this.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Keeps the focus off the bar, so that a press on it later gives an Enter entry.
    before->setFocus();
    bar->PaintImage();  // lays out ValueRect as a paint does

    bar->log = &log;
    bar->OnMouseDown = [this](QObject*, tk::TMouseButton, tk::TShiftState, int, int) { log.append("MouseDown"); };
    bar->OnMouseMove = [this](QObject*, tk::TShiftState, int, int) { log.append("MouseMove"); };
    bar->OnMouseUp = [this](QObject*, tk::TMouseButton, tk::TShiftState, int, int) { log.append("MouseUp"); };
    // The key comes by reference, and setting it to 0 swallows it. The entry is logged first, so a
    // suppressed key still shows up in the log.
    bar->OnKeyDown = [this](QObject*, int& key, tk::TShiftState) {
      log.append("KeyDown");
      if (key == suppressKey) key = 0;
    };
    bar->OnKeyUp = [this](QObject*, int&, tk::TShiftState) { log.append("KeyUp"); };
    // The same arrangement for characters: 0 in the reference stops the character after it was
    // logged.
    bar->OnKeyPress = [this](QObject*, char32_t& key) {
      log.append("KeyPress");
      if (key == suppressChar) key = 0;
    };
    bar->OnEnter = [this](QObject*) { log.append("Enter"); };
    bar->OnExit = [this](QObject*) { log.append("Exit"); };
    // Reads the bar's state inside the callback. The entry thus proves that Position and
    // PressedButton already have their new values when OnChange runs.
    bar->OnChange = [this](QObject* sender) {
      QCOMPARE(sender, static_cast<QObject*>(bar));
      log.append(QString("Change %1 pressed %2").arg(bar->Position()).arg(bar->PressedButton()));
    };
    bar->OnClick = [this](QObject*, TBarClickType type) {
      // Indexed by the click type, so the names must stay in the order of the enum's values.
      static const char* const names[] = {"bctUp", "bctDown", "bctPosition", "bctMove"};
      log.append(QString("Click %1").arg(names[type]));
      // Thrown after logging: the click is on record even when its handler fails.
      if (throwOnClick) throw std::runtime_error("click failed");
    };
  }

  // Watches without taking part: the base class result is passed on, so the event still reaches
  // the client area.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == tk::ControlChangedEvent()) log.append("changed");
    return QObject::eventFilter(watched, event);
  }

  // The value area's y for a value, the inverse of the positioning rule.
  int CentreY() const { return (bar->ValueRect().Top + bar->ValueRect().Bottom) / 2; }

  // The log outlives the window, whose teardown still reports.
  QStringList log;
  // Declared before the form for the same reason as the log: the form's handler writes to it, and
  // members are destroyed in reverse order.
  QStringList errors;
  // -1 equals no key used in the tables, so nothing is swallowed by default.
  int suppressKey = -1;
  char32_t suppressChar = 0;
  bool throwOnClick = false;
  tk::TForm form;
  // The button and the edit field are children of the client area, which deletes them; these
  // pointers don't own them.
  QPushButton* before = nullptr;
  ProbeBar* bar = nullptr;
  QLineEdit* after = nullptr;
};

// Sets a range and value in an order that no clamping gets in the way of.
void SetRange(TDigitBar& bar, int min, int max, int position) {
  // Opens the range downwards first. On a fresh bar with min 0, SetMax(-5) would be raised to 0;
  // with the lowest int as min and position it is taken as given.
  bar.SetMin(std::numeric_limits<std::int32_t>::min());
  bar.SetPosition(std::numeric_limits<std::int32_t>::min());
  bar.SetMax(max);
  // Pulls the position up from the lowest int to min, which is why the position has to be set once
  // more afterwards. For -10 to -5 at -6 it goes to -10 here and then to -6.
  bar.SetMin(min);
  bar.SetPosition(position);
}

// QImage::pixel converts from whatever format the image has, and QColor drops the alpha of a plain
// pixel value. The result therefore compares equal to the opaque constants above.
QColor At(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

// One expected pixel. The button tests add an offset to y, so that one table serves both the up
// and the down button.
struct PixelCase {
  int x, y;
  QColor color;
};

// The value box's top row: the first row from the top whose pixel at x is
// the box's outer bevel colour (the track between is face coloured).
int BoxTop(const QImage& image, int x, int from, int to) {
  // The row to is excluded: the tests pass 10 and 90 for a track that ends at row 89.
  for (int y = from; y < to; ++y) {
    if (At(image, x, y) == Dark) return y;
  }
  // No box found. No real row is negative, so the caller's comparison fails instead of matching by
  // accident.
  return -1;
}

}  // namespace

// QtTest runs initTestCase once before the other slots, and the pixel and size checks rely on the
// palette and font it sets. A slot with a _data partner runs once per row. The tests build their
// own bars, and those that change the palette or the locale put it back, so their order doesn't
// matter.
class DigitBarTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void defaults();
  void glyphs();
  void setters_data();
  void setters();
  void layoutSetters_data();
  void layoutSetters();
  void stepping_data();
  void stepping();
  void positionOffset_data();
  void positionOffset();
  void positionFromY_data();
  void positionFromY();
  void plainText_data();
  void plainText();
  void thousands_data();
  void thousands();
  void darkenColor_data();
  void darkenColor();
  void autoSize();
  void loading();
  void raisedButtons();
  void pressedButtons();
  void glyphsFollowEnabled();
  void trackEdges();
  void valueBox_data();
  void valueBox();
  void tallValueBox();
  void systemColoursFollowPalette();
  void eventOrder_data();
  void eventOrder();
  void suppressedKeys_data();
  void suppressedKeys();
  void focusMoves_data();
  void focusMoves();
  void doubleClickStepsTwice();
  void autoRepeat();
  void leavingStopsRepeat();
  void anotherWindowEndsTheCapture();
  void dragWhileRepeating();
  void movesOutsideAreIgnored();
  void tickErrorStopsRepeat();
};

// Gives the system colours and the font known values, without which the pixel checks would depend
// on the desktop's theme.
void DigitBarTest::initTestCase() {
  QPalette palette = QApplication::palette();
  // All three groups get the same colours, so a bar looks the same whether its window is active,
  // inactive or disabled.
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Button, Face);
    palette.setColor(group, QPalette::Light, Light);
    palette.setColor(group, QPalette::Dark, Dark);
    palette.setColor(group, QPalette::Base, Base);
    palette.setColor(group, QPalette::WindowText, Black);
  }
  QApplication::setPalette(palette);
  QFont font("DejaVu Sans");
  // A size in pixels doesn't change with the screen's resolution, so the text metrics stay the
  // same on different displays.
  font.setPixelSize(12);
  QApplication::setFont(font);
}

void DigitBarTest::defaults() {
  TDigitBar bar;
  QCOMPARE(bar.AutoSize(), true);
  QCOMPARE(bar.FaceColor(), tk::clBtnFace);
  QCOMPARE(bar.BevelWidth(), 2);
  QCOMPARE(bar.BtnHeight(), 10);
  // 16776960 is hex FFFF00. Blue sits in the high byte of this colour type, so it means red 0,
  // green 255, blue 255: the Aqua that valueBox finds in a focused bar.
  QCOMPARE(bar.FocusColor(), rtl::TColor(16776960));
  QCOMPARE(bar.Increment(), 1);
  QCOMPARE(bar.Max(), 100);
  QCOMPARE(bar.Min(), 0);
  // 35 is 32 + 2 + 1, so three modes are on. They are the arrow keys, the positioning by drag and
  // the repeat timer, as the event tests show by removing them one at a time.
  QCOMPARE(bar.Modes().Bits(), std::uint8_t(35));
  QCOMPARE(bar.Position(), 0);
  QCOMPARE(bar.TextMargin(), 1);
  QCOMPARE(bar.PressedButton(), std::uint8_t(0));
  // A new bar has no timer object yet. Code that asks for the timer has to allow for null, as
  // eventOrder does.
  QCOMPARE(bar.RepeatTimer(), nullptr);
  QCOMPARE(bar.Color(), tk::clWindow);
  QCOMPARE(bar.ClientWidth(), 24);
  QCOMPARE(bar.ClientHeight(), 100);
  QVERIFY(bar.TabStop());
  QVERIFY(bar.Enabled());
  QVERIFY(bar.testAttribute(Qt::WA_OpaquePaintEvent));
  QVERIFY(!bar.testAttribute(Qt::WA_InputMethodEnabled));
  // The arrow keys are claimed through the mode, not unconditionally: without dbmArrowKeys the bar
  // wants no keys and leaves the arrows to the window's focus navigation.
  QCOMPARE(bar.WantedKeys(), tk::DLGC_WANTARROWS);
  bar.SetModes(bar.Modes().Without(dbmArrowKeys));
  QCOMPARE(bar.WantedKeys(), 0);
}

// Compares palette indexes instead of colours: index 0 is the black that forms the arrow, 15 the
// white around it. Painting relies on this split, see glyphsFollowEnabled.
void DigitBarTest::glyphs() {
  // Black columns per row, from the glyph table; -1 for none.
  struct Row {
    int upFrom, upTo, downFrom, downTo;
  };
  // Each row gives first and last black column, both included. The up arrow grows from column 4 in
  // row 1 to columns 1 to 7 in row 4, and the down arrow is its mirror image. Rows 0 and 5 are
  // blank.
  const Row rows[6] = {{-1, -1, -1, -1}, {4, 4, 1, 7}, {3, 5, 2, 6}, {2, 6, 3, 5}, {1, 7, 4, 4}, {-1, -1, -1, -1}};
  TDigitBar bar;
  for (const QImage* glyph : {&bar.UpGlyph(), &bar.DownGlyph()}) {
    QCOMPARE(glyph->size(), QSize(9, 6));
    QCOMPARE(glyph->depth(), 8);  // Qt reads 4-bit bitmaps as indexed 8-bit images
    QCOMPARE(glyph->colorCount(), 16);
  }
  // Visits the whole 9 x 6 area, so stray black pixels outside the arrows fail too.
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 9; ++x) {
      const bool upBlack = x >= rows[y].upFrom && x <= rows[y].upTo && rows[y].upFrom >= 0;
      const bool downBlack = x >= rows[y].downFrom && x <= rows[y].downTo && rows[y].downFrom >= 0;
      QCOMPARE(bar.UpGlyph().pixelIndex(x, y), upBlack ? 0 : 15);
      QCOMPARE(bar.DownGlyph().pixelIndex(x, y), downBlack ? 0 : 15);
    }
  }
  QCOMPARE(QColor(bar.UpGlyph().color(0)), Black);
  QCOMPARE(QColor(bar.UpGlyph().color(15)), White);
  // Names match without regard to case.
  QCOMPARE(tk::LoadBitmapResource("digitbarup"), bar.UpGlyph());
  QCOMPARE(tk::LoadBitmapResource("DIGITBARDN"), bar.DownGlyph());
  // An unknown name gives a null image and not an error, so a caller has to check for it.
  QVERIFY(tk::LoadBitmapResource("DigitBarLeft").isNull());
}

// Selects the setter under test. It travels through the table as an int, which needs no metatype
// declaration.
enum Setter { setPosition, setMax, setMin };

// The rules in the rows: position is clamped to the range, max can't go below min nor min above
// max, and a position left outside a new range is pulled in. A setter that changes nothing in the
// end reports nothing.
void DigitBarTest::setters_data() {
  QTest::addColumn<int>("min");
  QTest::addColumn<int>("max");
  QTest::addColumn<int>("position");
  QTest::addColumn<int>("setter");
  QTest::addColumn<int>("value");
  QTest::addColumn<int>("newMin");
  QTest::addColumn<int>("newMax");
  QTest::addColumn<int>("newPosition");
  QTest::addColumn<QStringList>("events");  // OnChange with Position, and repaints

  const QStringList none;
  const QStringList plain{"repaint", "Change"};
  QTest::newRow("position inside") << 0 << 14 << 5 << int(setPosition) << 7 << 0 << 14 << 7
                                   << QStringList{"repaint", "Change 7"};
  QTest::newRow("position unchanged") << 0 << 14 << 5 << int(setPosition) << 5 << 0 << 14 << 5 << none;
  // 20 is clamped to 14, and OnChange reports the clamped value, not the one asked for.
  QTest::newRow("position above max") << 0 << 14 << 5 << int(setPosition) << 20 << 0 << 14 << 14
                                      << QStringList{"repaint", "Change 14"};
  QTest::newRow("position below min") << 0 << 14 << 5 << int(setPosition) << -3 << 0 << 14 << 0
                                      << QStringList{"repaint", "Change 0"};
  // The clamp comes before the comparison with the current value: 20 becomes 14, which is already
  // there, so neither a repaint nor OnChange follows.
  QTest::newRow("position clamps to current") << 0 << 14 << 14 << int(setPosition) << 20 << 0 << 14 << 14 << none;
  // The position moves first, with its own repaint and OnChange, and the range's repaint comes
  // last. A handler therefore runs before the setter has finished.
  QTest::newRow("max below position") << 0 << 14 << 5 << int(setMax) << 3 << 0 << 3 << 3
                                      << QStringList{"repaint", "Change 3", "repaint"};
  // The position stays, but a repaint is still needed because the box's place depends on the
  // range: 5 of 20 lies lower than 5 of 14.
  QTest::newRow("max above position") << 0 << 14 << 5 << int(setMax) << 20 << 0 << 20 << 5 << QStringList{"repaint"};
  QTest::newRow("max unchanged") << 0 << 14 << 5 << int(setMax) << 14 << 0 << 14 << 5 << none;
  // -1 lies below min and becomes 2, which leaves the range 2 to 2 and pulls the position from 5
  // to 2.
  QTest::newRow("max below min becomes min")
      << 2 << 14 << 5 << int(setMax) << -1 << 2 << 2 << 2 << QStringList{"repaint", "Change 2", "repaint"};
  // -1 becomes 2 again, and max is 2 already, so the call has no effect.
  QTest::newRow("max below min, already there") << 2 << 2 << 2 << int(setMax) << -1 << 2 << 2 << 2 << none;
  QTest::newRow("min above position") << 0 << 14 << 5 << int(setMin) << 7 << 7 << 14 << 7
                                      << QStringList{"repaint", "Change 7", "repaint"};
  QTest::newRow("min below position") << 0 << 14 << 5 << int(setMin) << -4 << -4 << 14 << 5 << QStringList{"repaint"};
  QTest::newRow("min unchanged") << 0 << 14 << 5 << int(setMin) << 0 << 0 << 14 << 5 << none;
  // The mirror case: 99 is lowered to 14, and the position follows from 5 to 14.
  QTest::newRow("min above max becomes max")
      << 0 << 14 << 5 << int(setMin) << 99 << 14 << 14 << 14 << QStringList{"repaint", "Change 14", "repaint"};
}

void DigitBarTest::setters() {
  QFETCH(int, min);
  QFETCH(int, max);
  QFETCH(int, position);
  QFETCH(int, setter);
  QFETCH(int, value);
  ProbeBar bar;
  bar.SetAutoSize(false);
  SetRange(bar, min, max, position);
  QStringList log;
  // Attached after SetRange, whose own steps would otherwise fill the log with repaints.
  bar.log = &log;
  bar.OnChange = [&](QObject*) { log.append(QString("Change %1").arg(bar.Position())); };
  switch (setter) {
    case setPosition: bar.SetPosition(value); break;
    case setMax: bar.SetMax(value); break;
    case setMin: bar.SetMin(value); break;
  }
  QTEST(bar.Min(), "newMin");
  QTEST(bar.Max(), "newMax");
  QTEST(bar.Position(), "newPosition");
  QFETCH(QStringList, events);
  // Joined into one string, so a failure prints both sequences in full.
  QCOMPARE(log.join(", "), events.join(", "));
}

enum LayoutSetter { setModes, setBtnHeight, setAutoSizeOff, setAutoSizeOn };

// Counts the repaint requests of setters that affect the layout. For the auto size rows the value
// column has no meaning.
void DigitBarTest::layoutSetters_data() {
  QTest::addColumn<int>("setter");
  QTest::addColumn<int>("value");
  QTest::addColumn<int>("repaints");
  QTest::newRow("modes changed") << int(setModes) << int(dbmThousands) << 1;
  // -1 isn't a mode here. It tells the test to set the modes the bar already has.
  QTest::newRow("modes unchanged") << int(setModes) << -1 << 0;
  QTest::newRow("button height changed") << int(setBtnHeight) << 20 << 1;
  // 10 is the default height, so this sets what is already there.
  QTest::newRow("button height unchanged") << int(setBtnHeight) << 10 << 0;
  // The height isn't range checked: -5 is stored as given, and the getter returns it.
  QTest::newRow("button height unchecked") << int(setBtnHeight) << -5 << 1;
  QTest::newRow("auto size switched off") << int(setAutoSizeOff) << 0 << 0;
  QTest::newRow("auto size unchanged") << int(setAutoSizeOn) << 0 << 0;
}

void DigitBarTest::layoutSetters() {
  QFETCH(int, setter);
  QFETCH(int, value);
  ProbeBar bar;
  // Off for the modes and button height rows, because auto size could otherwise change the size
  // that is compared at the end.
  bar.SetAutoSize(setter == setAutoSizeOn);
  const QSize size = bar.size();
  // Drops the requests made by the setup, so the count covers the one call under test.
  bar.repaints = 0;
  switch (setter) {
    case setModes: bar.SetModes(value < 0 ? bar.Modes() : bar.Modes().With(TDigitBarMode(value))); break;
    case setBtnHeight:
      bar.SetBtnHeight(value);
      QCOMPARE(bar.BtnHeight(), value);
      break;
    case setAutoSizeOff:
      bar.SetAutoSize(false);
      QVERIFY(!bar.AutoSize());
      break;
    case setAutoSizeOn: bar.SetAutoSize(true); break;
  }
  QTEST(bar.repaints, "repaints");
  QCOMPARE(bar.size(), size);
}

// A step is cut off at the limit. Wrapping takes place when the position already stands at the
// limit, not when a step would pass it. The changes column shows that a step without effect
// doesn't fire OnChange.
void DigitBarTest::stepping_data() {
  QTest::addColumn<int>("min");
  QTest::addColumn<int>("max");
  QTest::addColumn<int>("position");
  QTest::addColumn<int>("increment");
  QTest::addColumn<bool>("wrap");
  QTest::addColumn<bool>("up");
  QTest::addColumn<int>("expected");
  QTest::addColumn<int>("changes");
  const int top = std::numeric_limits<std::int32_t>::max();
  const int bottom = std::numeric_limits<std::int32_t>::min();
  QTest::newRow("up one") << 0 << 14 << 5 << 1 << false << true << 6 << 1;
  QTest::newRow("up by five") << 0 << 14 << 5 << 5 << false << true << 10 << 1;
  QTest::newRow("up by five stops at max") << 0 << 14 << 12 << 5 << false << true << 14 << 1;
  QTest::newRow("up at max") << 0 << 14 << 14 << 1 << false << true << 14 << 0;
  QTest::newRow("up at max wraps") << 0 << 14 << 14 << 1 << true << true << 0 << 1;
  // 12 + 5 is 17, past the limit, but the step stops at 14 although wrapping is on. The next step
  // up would go to 0.
  QTest::newRow("up near max does not wrap") << 0 << 14 << 12 << 5 << true << true << 14 << 1;
  QTest::newRow("up by zero") << 0 << 14 << 5 << 0 << false << true << 5 << 0;
  // The limit is tested before the increment matters, so even a step of 0 wraps at max.
  QTest::newRow("up by zero at max wraps") << 0 << 14 << 14 << 0 << true << true << 0 << 1;
  QTest::newRow("down one") << 0 << 14 << 5 << 1 << false << false << 4 << 1;
  QTest::newRow("down by five stops at min") << 0 << 14 << 2 << 5 << false << false << 0 << 1;
  QTest::newRow("down at min") << 0 << 14 << 0 << 1 << false << false << 0 << 0;
  QTest::newRow("down at min wraps") << 0 << 14 << 0 << 1 << true << false << 14 << 1;
  // The same rule downwards: 5 - 5 is 0, below min, and stops at 3 instead of wrapping to 14.
  QTest::newRow("down near min does not wrap") << 3 << 14 << 5 << 5 << true << false << 3 << 1;
  QTest::newRow("down by zero") << 0 << 14 << 5 << 0 << false << false << 5 << 0;
  // The sum would exceed a 32-bit int, and signed overflow is undefined in C++. The step has to
  // end at the limit and must not turn negative.
  QTest::newRow("up near the int limit") << 0 << top << top - 2 << 5 << false << true << top << 1;
  QTest::newRow("down near the int limit") << bottom << 0 << bottom + 2 << 5 << false << false << bottom << 1;
}

void DigitBarTest::stepping() {
  QFETCH(int, min);
  QFETCH(int, max);
  QFETCH(int, position);
  QFETCH(int, increment);
  QFETCH(bool, wrap);
  QFETCH(bool, up);
  ProbeBar bar;
  bar.SetAutoSize(false);
  SetRange(bar, min, max, position);
  // Set after the range, so that SetRange works on a bar with default stepping.
  bar.SetIncrement(increment);
  if (wrap) bar.SetModes(bar.Modes().With(dbmArrowWrap));
  int changes = 0;
  // Connected last, so the changes made by SetRange aren't counted.
  bar.OnChange = [&](QObject*) { ++changes; };
  if (up) {
    bar.StepUp();
  } else {
    bar.StepDown();
  }
  QTEST(bar.Position(), "expected");
  QTEST(changes, "changes");
}

// The offset is (position - min) * span / (max - min), plus a half and then truncated. It says how
// far above the bottom a value is drawn on a track of span pixels.
void DigitBarTest::positionOffset_data() {
  QTest::addColumn<int>("min");
  QTest::addColumn<int>("max");
  QTest::addColumn<int>("position");
  QTest::addColumn<int>("span");
  QTest::addColumn<int>("expected");
  // With min equal to max the division has no meaning, and -1 stands for "no place on the scale".
  // The painted box is then centred, see valueBox.
  QTest::newRow("min equals max") << 3 << 3 << 3 << 100 << -1;
  QTest::newRow("at min") << 0 << 14 << 0 << 100 << 0;
  QTest::newRow("at max") << 0 << 14 << 14 << 100 << 100;
  // 1 * 5 / 2 is 2.5; adding the half gives 3.
  QTest::newRow("rounds up from a half") << 0 << 2 << 1 << 5 << 3;
  QTest::newRow("truncates below a half") << 0 << 3 << 1 << 10 << 3;
  // 5 * 111 / 14 is about 39.6, which rounds to 40.
  QTest::newRow("depth five of fourteen") << 0 << 14 << 5 << 111 << 40;
  // -6 lies 4 above min in a range of 5, so 4 * 50 / 5 gives 40. It is the distance from min that
  // counts, not the sign of the value.
  QTest::newRow("negative range") << -10 << -5 << -6 << 50 << 40;
  // 7 * -10 / 14 is -5; adding the half gives -4.5, and truncation toward zero makes it -4. A
  // negative span arises when the box is taller than the track.
  QTest::newRow("negative span truncates toward zero") << 0 << 14 << 7 << -10 << -4;
}

void DigitBarTest::positionOffset() {
  QFETCH(int, min);
  QFETCH(int, max);
  QFETCH(int, position);
  QFETCH(int, span);
  ProbeBar bar;
  bar.SetAutoSize(false);
  SetRange(bar, min, max, position);
  QTEST(bar.PositionOffset(span), "expected");
}

// The way back from a mouse position to a value: the share of the track below y, times the range,
// plus min, then rounded. The y axis grows downwards, so topY stands for max and bottomY for min,
// and a y beyond either end counts as that end.
void DigitBarTest::positionFromY_data() {
  QTest::addColumn<int>("min");
  QTest::addColumn<int>("max");
  QTest::addColumn<int>("y");
  QTest::addColumn<int>("topY");
  QTest::addColumn<int>("bottomY");
  QTest::addColumn<int>("expected");
  QTest::newRow("at the bottom") << 0 << 14 << 120 << 20 << 120 << 0;
  QTest::newRow("below the bottom") << 0 << 14 << 500 << 20 << 120 << 0;
  QTest::newRow("at the top") << 0 << 14 << 20 << 20 << 120 << 14;
  QTest::newRow("above the top") << 0 << 14 << -7 << 20 << 120 << 14;
  // 50 of the 100 pixels lie below y = 70, and half of 14 is 7.
  QTest::newRow("middle") << 0 << 14 << 70 << 20 << 120 << 7;
  QTest::newRow("half rounds away from zero") << 0 << 1 << 2 << 0 << 4 << 1;
  // Half of the range gives -1 + 0.5 = -0.5, which rounds to -1. Rounding the 0.5 before adding
  // min would give 0, so the order of these two steps matters.
  QTest::newRow("negative half rounds away from zero") << -1 << 0 << 2 << 0 << 4 << -1;
  // Three quarters of the track lie below y = 1: -1 + 0.75 is -0.25, which rounds to 0.
  QTest::newRow("quarter above a negative min") << -1 << 0 << 1 << 0 << 4 << 0;
  // topY lies below bottomY, so there is no track to measure on. The result is min, where the
  // plain formula would give 7.
  QTest::newRow("empty track gives min") << 0 << 14 << 50 << 60 << 40 << 0;
}

void DigitBarTest::positionFromY() {
  QFETCH(int, min);
  QFETCH(int, max);
  QFETCH(int, y);
  QFETCH(int, topY);
  QFETCH(int, bottomY);
  ProbeBar bar;
  bar.SetAutoSize(false);
  // Ranges from 0 start at max, so that rows expecting min, such as the empty track, pass because
  // the call moved the bar and not because it stood there already.
  SetRange(bar, min, max, min == 0 ? max : min);
  bar.PositionFromY(y, topY, bottomY);
  QTEST(bar.Position(), "expected");
}

// The text column is the current value, the widest column the text that auto size makes room for:
// the longer one of min and max.
void DigitBarTest::plainText_data() {
  QTest::addColumn<int>("min");
  QTest::addColumn<int>("max");
  QTest::addColumn<int>("position");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("widest");
  QTest::newRow("depth") << 0 << 14 << 5 << "5"
                         << "14";
  QTest::newRow("longer min") << -100 << 50 << -7 << "-7"
                              << "-100";
  // "-1" and "10" both have two characters, and on equal length max is taken.
  QTest::newRow("tie keeps max") << -1 << 10 << 0 << "0"
                                 << "10";
  QTest::newRow("no separators") << 0 << 1000000 << 1000000 << "1000000"
                                 << "1000000";
  // The sign counts towards the length: min has 11 characters and max 10.
  QTest::newRow("int limits") << std::numeric_limits<std::int32_t>::min() << std::numeric_limits<std::int32_t>::max()
                              << std::numeric_limits<std::int32_t>::min() << "-2147483648"
                              << "-2147483648";
}

void DigitBarTest::plainText() {
  QFETCH(int, min);
  QFETCH(int, max);
  QFETCH(int, position);
  ProbeBar bar;
  bar.SetAutoSize(false);
  SetRange(bar, min, max, position);
  QTEST(QString::fromStdString(bar.GetValueText(false)), "text");
  // The argument true asks for the widest text of the range instead of the current value.
  QTEST(QString::fromStdString(bar.GetValueText(true)), "widest");
}

// The separator comes from the C library's LC_NUMERIC locale, so the rows name the locale they
// need.
void DigitBarTest::thousands_data() {
  QTest::addColumn<QString>("locale");
  QTest::addColumn<int>("value");
  QTest::addColumn<QString>("text");
  QTest::newRow("one million") << "en_US.UTF-8" << 1000000 << "1,000,000";
  QTest::newRow("below a thousand") << "en_US.UTF-8" << 999 << "999";
  QTest::newRow("zero") << "en_US.UTF-8" << 0 << "0";
  QTest::newRow("negative") << "en_US.UTF-8" << -1000 << "-1,000";
  // The sign isn't a digit: four characters, but three digits, so no separator may follow the
  // minus.
  QTest::newRow("negative below a thousand") << "en_US.UTF-8" << -100 << "-100";
  // The lowest int has no positive counterpart in 32 bits, so this row fails if the digits are
  // taken from a plain negation.
  QTest::newRow("int min") << "en_US.UTF-8" << std::numeric_limits<std::int32_t>::min() << "-2,147,483,648";
  // Another separator proves that the comma isn't built in.
  QTest::newRow("dot separator") << "de_DE.UTF-8" << 1234567 << "1.234.567";
}

void DigitBarTest::thousands() {
  QFETCH(QString, locale);
  QFETCH(int, value);
  // The C library looks for locale data in LOCPATH, so it has to be set before setlocale is
  // called.
  if (const char* path = std::getenv("LSYS_TEST_LOCPATH")) setenv("LOCPATH", path, 1);
  // Copied into a string, because a later setlocale call may overwrite the text behind the
  // returned pointer.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  // When setlocale returns null the locale is unchanged, so the skip needs no restore.
  if (!std::setlocale(LC_NUMERIC, locale.toUtf8().constData())) {
    QSKIP("the locale is not available");
  }
  ProbeBar bar;
  bar.SetModes(bar.Modes().With(dbmThousands));
  const std::string text = bar.FormatValue(value);
  // Put back before the comparison: a failing QTEST returns at once and would leave the locale set
  // for the tests that follow.
  std::setlocale(LC_NUMERIC, saved.c_str());
  QTEST(QString::fromStdString(text), "text");
}

// The amount is taken from red, green and blue separately, and each stops at 0.
void DigitBarTest::darkenColor_data() {
  QTest::addColumn<int>("color");
  QTest::addColumn<int>("amount");
  QTest::addColumn<int>("expected");
  // 200 - 128 is 72, 130 - 128 is 2, and 60 - 128 stops at 0 instead of running over into the
  // neighbouring channel.
  QTest::newRow("plain colour") << int(rtl::RGBColor(200, 130, 60)) << 128 << int(rtl::RGBColor(72, 2, 0));
  QTest::newRow("white") << int(rtl::clWhite) << 128 << int(rtl::RGBColor(127, 127, 127));
  QTest::newRow("black stays") << int(rtl::clBlack) << 128 << int(rtl::clBlack);
  // A system colour is looked up in the palette before it is darkened: the shadow is 128 in each
  // channel, which leaves 0.
  QTest::newRow("system colour") << int(tk::clBtnShadow) << 128 << int(rtl::RGBColor(0, 0, 0));
  // The face colour 212, 208, 200 less 100 gives 112, 108, 100.
  QTest::newRow("system face") << int(tk::clBtnFace) << 100 << int(rtl::RGBColor(112, 108, 100));
}

void DigitBarTest::darkenColor() {
  QFETCH(int, color);
  QFETCH(int, amount);
  QTEST(int(TDigitBar::DarkenColor(color, amount)), "expected");
}

void DigitBarTest::autoSize() {
  ProbeBar bar;
  QFont font("DejaVu Sans");
  font.setPixelSize(19);
  bar.SetFont(font);
  const QFontMetrics metrics(font);
  // The width always follows the widest text; the height only grows.
  bar.SetBounds(5, 7, 40, 30);
  // The least height: one line of text with 6 pixels for the edges, and two buttons of the default
  // 10.
  const int needed = metrics.height() + 6 + 20;
  // Neither size asked for is kept. The width 40 gives way to the text's width plus 6, and the
  // height 30 is raised to the least height, while the top left corner stays.
  QCOMPARE(bar.geometry(), QRect(5, 7, metrics.horizontalAdvance("100") + 6, needed));
  bar.SetBounds(5, 7, 40, 300);
  QCOMPARE(bar.size(), QSize(metrics.horizontalAdvance("100") + 6, 300));
  // The widest text is now "14", so the bar gets narrower, but the 300 rows stay because they
  // still suffice.
  bar.SetMax(14);
  QCOMPARE(bar.size(), QSize(metrics.horizontalAdvance("14") + 6, 300));
  // "-100" is longer than "14", so min now decides the width.
  bar.SetMin(-100);
  QCOMPARE(bar.width(), metrics.horizontalAdvance("-100") + 6);
  bar.SetBtnHeight(200);
  // Two buttons of 200 need more than the 300 rows there were, so this time the height grows.
  QCOMPARE(bar.height(), metrics.height() + 6 + 400);
  // Switched off, the size stays; switched on again, it follows.
  bar.SetAutoSize(false);
  bar.SetMax(100000);
  QCOMPARE(bar.width(), metrics.horizontalAdvance("-100") + 6);
  // Switching on sizes the bar at once and catches up on the new max set meanwhile.
  bar.SetAutoSize(true);
  QCOMPARE(bar.width(), metrics.horizontalAdvance("100000") + 6);
  // A new font sizes it again.
  font.setPixelSize(30);
  bar.SetFont(font);
  QCOMPARE(bar.width(), QFontMetrics(font).horizontalAdvance("100000") + 6);
}

// While loading, the properties may come in an arbitrary order and auto size waits. EndLoading
// then fits the bar once, with all the values in place.
void DigitBarTest::loading() {
  ProbeBar bar;
  bar.BeginLoading();
  bar.SetBounds(568, 56, 26, 161);
  bar.SetBtnHeight(20);
  bar.SetMax(100000);
  bar.SetPosition(5);
  // Auto size is on by default and "100000" needs another width, yet the bounds stay as given
  // until loading ends.
  QCOMPARE(bar.geometry(), QRect(568, 56, 26, 161));
  bar.EndLoading();
  const QFontMetrics metrics(bar.Font());
  // The width alone changes. The 161 rows are enough for a line of text and two buttons of 20, so
  // the height is kept.
  QCOMPARE(bar.geometry(), QRect(568, 56, metrics.horizontalAdvance("100000") + 6, 161));
}

// A bar of 24 x 100 with buttons 10 high, for the pixel checks.
struct Painted {
  // Leaves the default button height, which puts the track at rows 10 to 89. The bar needs no
  // window, since PaintImage returns the picture directly.
  Painted() {
    bar.SetAutoSize(false);
    bar.SetBounds(0, 0, 24, 100);
    bar.SetMax(14);
    bar.SetPosition(5);
  }
  ProbeBar bar;
};

// Samples both rings of the bevel, mostly at the corners, where the light and the dark lines meet.
// At the top right the dark side wins, and the bottom left pixel is the plain shadow although the
// rest of that row is darker.
void DigitBarTest::raisedButtons() {
  Painted p;
  const QImage image = p.bar.PaintImage();
  QCOMPARE(image.size(), QSize(24, 100));
  // Up button (0, 0, 24, 10); the down button is the same shifted by 90.
  const PixelCase cases[] = {
      {0, 0, Light},     {22, 0, Light},    {23, 0, DarkDark}, {0, 8, Light},  {0, 9, Dark},  {1, 9, DarkDark},
      {23, 9, DarkDark}, {23, 5, DarkDark}, {1, 1, Light},     {21, 1, Light}, {22, 1, Dark}, {1, 7, Light},
      {1, 8, Dark},      {22, 8, Dark},     {2, 2, Face},      {21, 7, Face},
  };
  for (const PixelCase& c : cases) {
    QCOMPARE(At(image, c.x, c.y), c.color);
    // The bar is 100 high and a button 10, so the down button starts at row 90.
    QCOMPARE(At(image, c.x, c.y + 90), c.color);
  }
}

void DigitBarTest::pressedButtons() {
  Painted p;
  p.bar.show();
  // The raised bevel turned over: shadow at the top and left, highlight at the bottom and right,
  // and the face between them unchanged.
  const PixelCase sunken[] = {
      {0, 0, Dark},      {22, 0, Dark},    {23, 0, Light},     {0, 9, Light},      {23, 9, Light},    {1, 1, DarkDark},
      {21, 1, DarkDark}, {1, 7, DarkDark}, {22, 1, LightDark}, {22, 8, LightDark}, {1, 8, LightDark}, {2, 2, Face},
  };
  for (int button = 1; button <= 2; ++button) {
    const int top = button == 1 ? 0 : 90;
    const int other = button == 1 ? 90 : 0;
    QTest::mousePress(&p.bar, Qt::LeftButton, {}, QPoint(12, top + 5));
    QCOMPARE(p.bar.PressedButton(), std::uint8_t(button));
    // Painted while the button is held, since the sunken look depends on PressedButton.
    QImage image = p.bar.PaintImage();
    for (const PixelCase& c : sunken) QCOMPARE(At(image, c.x, c.y + top), c.color);
    QCOMPARE(At(image, 0, other), Light);  // the other button stays raised
    // Ends the press before the next round, which expects one pressed button and the other one
    // raised.
    QTest::mouseRelease(&p.bar, Qt::LeftButton, {}, QPoint(12, top + 5));
    QCOMPARE(p.bar.PressedButton(), std::uint8_t(0));
    image = p.bar.PaintImage();
    QCOMPARE(At(image, 0, top), Light);
    QCOMPARE(At(image, 1, top + 1), Light);
  }
}

void DigitBarTest::glyphsFollowEnabled() {
  // The up glyph's corner sits at (7, 2), the down glyph's at (7, 92).
  Painted p;
  for (bool enabled : {true, false}) {
    p.bar.SetEnabled(enabled);
    const QImage image = p.bar.PaintImage();
    const QColor arrow = enabled ? Black : White;
    // The 9 x 6 glyph is centred in the 24 x 10 button: (24 - 9) / 2 gives column 7 and (10 - 6) /
    // 2 row 2. The loop covers exactly the glyph's area.
    for (int x = 7; x < 16; ++x) {
      for (int y = 0; y < 6; ++y) {
        const bool upBlack = p.bar.UpGlyph().pixelIndex(x - 7, y) == 0;
        const bool downBlack = p.bar.DownGlyph().pixelIndex(x - 7, y) == 0;
        // The black pixels take the arrow's colour; the white ones aren't painted, so the button's
        // face shows through.
        QCOMPARE(At(image, x, y + 2), upBlack ? arrow : Face);
        QCOMPARE(At(image, x, y + 92), downBlack ? arrow : Face);
      }
    }
    QCOMPARE(At(image, 11, 3), arrow);   // the up arrow's tip
    QCOMPARE(At(image, 11, 96), arrow);  // the down arrow's tip
  }
}

// The track looks sunken along its sides: one shadow column on the left, one highlight column on
// the right, and the face between them.
void DigitBarTest::trackEdges() {
  Painted p;
  p.bar.SetPosition(14);  // the box at the top, away from the rows checked
  const QImage image = p.bar.PaintImage();
  for (int y = 60; y < 90; ++y) {
    QCOMPARE(At(image, 0, y), Dark);
    QCOMPARE(At(image, 23, y), Light);
    QCOMPARE(At(image, 1, y), Face);
    QCOMPARE(At(image, 22, y), Face);
  }
  // Painting has laid the rectangle out. It covers the full width between the buttons, with Right
  // and Bottom excluded, and the mouse code uses the same rectangle.
  QCOMPARE(p.bar.ValueRect(), (tk::TRect{0, 10, 24, 90}));
}

void DigitBarTest::valueBox_data() {
  QTest::addColumn<int>("min");
  QTest::addColumn<int>("max");
  QTest::addColumn<int>("position");
  QTest::addColumn<bool>("focused");
  QTest::addColumn<int>("where");  // 0 bottom, 1 top, 2 centre
  QTest::newRow("at min") << 0 << 14 << 0 << false << 0;
  QTest::newRow("at max") << 0 << 14 << 14 << false << 1;
  // PositionOffset has no answer for this range, so the box goes to the middle.
  QTest::newRow("min equals max") << 7 << 7 << 7 << false << 2;
  QTest::newRow("focused") << 0 << 14 << 0 << true << 0;
}

// Works out from the font where the box must be, finds it in the image, and then checks its bevel
// and background relative to that row.
void DigitBarTest::valueBox() {
  QFETCH(int, min);
  QFETCH(int, max);
  QFETCH(int, position);
  QFETCH(bool, focused);
  QFETCH(int, where);
  tk::TForm form;
  auto* other = new QPushButton("other", form.ClientArea());
  other->setGeometry(50, 0, 50, 24);
  auto* bar = new ProbeBar(form.ClientArea());
  bar->SetAutoSize(false);
  bar->SetBounds(0, 0, 24, 100);
  SetRange(*bar, min, max, position);
  form.show();
  // The bar can't take the focus until its window is active.
  QVERIFY(QTest::qWaitForWindowActive(&form));
  if (focused) {
    bar->SetFocus();
    QVERIFY(bar->Focused());
  } else {
    other->setFocus();
    QVERIFY(!bar->Focused());
  }
  const QImage image = bar->PaintImage();
  // The same 6 pixels around the text as in the auto size rule.
  const int boxHeight = QFontMetrics(bar->Font()).height() + 6;
  // The rows left over in the 80-row track once the box is in it, which is the distance the box
  // can travel.
  const int span = 80 - boxHeight;
  // Halving and doubling rounds down to an even number: a box height of 21 is drawn 20 high.
  const int height = boxHeight / 2 * 2;
  // Counted up from the track's end at 90. With a box height of 21, span is 59 and height 20: the
  // top lies at 70 for min, at 11 for max and at 90 - 29 - 20 = 41 in the middle.
  const int expectedTop = where == 0 ? 90 - height : where == 1 ? 90 - span - height : 90 - span / 2 - height;
  // Column 5 keeps clear of the track's left edge in column 0, which has the same colour and would
  // match at once.
  const int top = BoxTop(image, 5, 10, 90);
  QCOMPARE(top, expectedTop);
  // An odd box height loses a row to the rounding, which leaves one row of the track visible above
  // the box.
  if (where == 1) QCOMPARE(top, boxHeight % 2 ? 11 : 10);
  // Sunken bevel: shadow above, highlight below, the inner ring darker.
  if (top > 10) QCOMPARE(At(image, 5, top - 1), Face);
  QCOMPARE(At(image, 5, top + 1), DarkDark);
  QCOMPARE(At(image, 0, top + 3), Dark);
  QCOMPARE(At(image, 1, top + 3), DarkDark);
  QCOMPARE(At(image, 23, top + 3), Light);
  QCOMPARE(At(image, 22, top + 3), LightDark);
  QCOMPARE(At(image, 5, top + height - 1), Light);
  QCOMPARE(At(image, 5, top + height - 2), LightDark);
  // The inner box's left column, left of the text.
  QCOMPARE(At(image, 2, top + 2), focused ? Aqua : Base);
  QCOMPARE(At(image, 2, top + height - 3), focused ? Aqua : Base);
  // At min the box ends on the track's last row.
  if (where == 0) QCOMPARE(At(image, 5, 89), Light);
}

void DigitBarTest::tallValueBox() {
  // A box taller than the track sits on the track's bottom and covers the up button.
  Painted p;
  // With two buttons of 10, a height of 30 leaves the track just the rows 10 to 19.
  p.bar.SetBounds(0, 0, 24, 30);
  p.bar.SetPosition(14);
  const QImage image = p.bar.PaintImage();
  const int height = (QFontMetrics(p.bar.Font()).height() + 6) / 2 * 2;
  // Without this the box would fit into the track and the checks below would prove nothing.
  QVERIFY(height > 10);
  // At a text height of 15 the box is 20 high, so it starts at row 0, on top of the up button.
  QCOMPARE(At(image, 5, 20 - height), Dark);
  QCOMPARE(At(image, 5, 19), Light);
  QCOMPARE(At(image, 2, 20 - height + 2), Base);
}

void DigitBarTest::systemColoursFollowPalette() {
  Painted p;
  const QPalette saved = QApplication::palette();
  QPalette palette = saved;
  // Just the Active group changes. The bar isn't shown here, and still has to take its system
  // colours from that group.
  palette.setColor(QPalette::Active, QPalette::Button, QColor(10, 20, 30));
  palette.setColor(QPalette::Active, QPalette::Light, QColor(200, 150, 250));
  QApplication::setPalette(palette);
  const QImage image = p.bar.PaintImage();
  // Put back before the comparisons, since a failing one returns at once and the palette is shared
  // by the whole program.
  QApplication::setPalette(saved);
  QCOMPARE(At(image, 2, 2), QColor(10, 20, 30));
  QCOMPARE(At(image, 0, 0), QColor(200, 150, 250));
  QCOMPARE(At(image, 23, 50), QColor(200, 150, 250));
}

// What the event table drives: an optional preparation, then one action.
enum Prepare { prepNone, prepPressUp, prepPressValue, prepFocus, prepUpKey };
// One input per value, sent by eventOrder. The two Edge actions aim at row 141, where the down
// button begins and the value area ends.
enum Action {
  actPressUp,
  actPressDown,
  actPressValue,
  actPressDownEdge,
  actRelease,
  actDrag,
  actDragToEdge,
  actMoveUnpressed,
  actRightPressUp,
  actMiddlePressUp,
  actKeyUp,
  actKeyDown,
  actKeyLeft,
  actKeyRight,
  actKeyRelease,
  actKeyRepeat,
  actEnter,
};

// The common pattern of the rows: the general handler comes first, then focus and repaint, then
// the change of value as repaint, "changed" and OnChange, and OnClick last. OnClick comes for a
// step that changes nothing too.
void DigitBarTest::eventOrder_data() {
  QTest::addColumn<int>("modesAdded");  // bits added to the defaults
  QTest::addColumn<int>("modesRemoved");
  QTest::addColumn<int>("position");
  QTest::addColumn<int>("prepare");
  QTest::addColumn<int>("action");
  QTest::addColumn<QStringList>("events");
  QTest::addColumn<int>("pressed");  // PressedButton afterwards
  QTest::addColumn<bool>("timerRuns");

  // The modes are bit numbers, so they are shifted into masks that can be combined.
  const int posClick = 1 << dbmPosClick;
  const int allowTimer = 1 << dbmAllowTimer;
  const int wrap = 1 << dbmArrowWrap;
  const int enterNext = 1 << dbmEnterNext;
  QTest::newRow("left press on up") << 0 << 0 << 5 << int(prepNone) << int(actPressUp)
                                    << QStringList{"MouseDown",          "Enter",      "repaint", "repaint", "changed",
                                                   "Change 6 pressed 1", "Click bctUp"}
                                    << 1 << true;
  // At max there is nothing to step, so the change entries are missing, but OnClick still comes
  // and the timer runs.
  QTest::newRow("left press on up at max") << 0 << 0 << 14 << int(prepNone) << int(actPressUp)
                                           << QStringList{"MouseDown", "Enter", "repaint", "Click bctUp"} << 1 << true;
  QTest::newRow("left press on up at max wraps")
      << wrap << 0 << 14 << int(prepNone) << int(actPressUp)
      << QStringList{"MouseDown", "Enter", "repaint", "repaint", "changed", "Change 0 pressed 1", "Click bctUp"} << 1
      << true;
  QTest::newRow("left press on down") << 0 << 0 << 5 << int(prepNone) << int(actPressDown)
                                      << QStringList{"MouseDown",    "Enter",   "repaint",
                                                     "repaint",      "changed", "Change 4 pressed 2",
                                                     "Click bctDown"}
                                      << 2 << true;
  // Row 141 belongs to the down button when it is pressed there. A drag to the same row is treated
  // differently, see below.
  QTest::newRow("press on the down button's first row")
      << 0 << 0 << 5 << int(prepNone) << int(actPressDownEdge)
      << QStringList{"MouseDown", "Enter", "repaint", "repaint", "changed", "Change 4 pressed 2", "Click bctDown"} << 2
      << true;
  // A release ends the press and the timer but gives no OnClick; that came with the press.
  QTest::newRow("release") << 0 << 0 << 5 << int(prepPressUp) << int(actRelease) << QStringList{"MouseUp", "repaint"}
                           << 0 << false;
  // Without dbmPosClick a press in the value area takes the focus but leaves the value alone, and
  // the timer is started all the same.
  QTest::newRow("left press in the value area") << 0 << 0 << 5 << int(prepNone) << int(actPressValue)
                                                << QStringList{"MouseDown", "Enter", "repaint"} << 0 << true;
  // The middle of the value area stands for the middle of 0 to 14, which is 7.
  QTest::newRow("left press in the value area positions")
      << posClick << 0 << 5 << int(prepNone) << int(actPressValue)
      << QStringList{"MouseDown", "Enter", "repaint", "repaint", "changed", "Change 7 pressed 0", "Click bctPosition"}
      << 0 << true;
  // The bar is already at 7, so positioning changes nothing, but OnClick reports it. With
  // dbmAllowTimer removed no timer runs.
  QTest::newRow("left press in the value area without timer")
      << posClick << allowTimer << 7 << int(prepNone) << int(actPressValue)
      << QStringList{"MouseDown", "Enter", "repaint", "Click bctPosition"} << 0 << false;
  QTest::newRow("drag") << 0 << 0 << 5 << int(prepPressValue) << int(actDrag)
                        << QStringList{"MouseMove", "repaint", "changed", "Change 7 pressed 0", "Click bctMove"} << 0
                        << true;
  // In a drag, row 141 still counts as the bottom end of the value area and gives min. It doesn't
  // act as the down button.
  QTest::newRow("drag to the down button's first row")
      << 0 << 0 << 5 << int(prepPressValue) << int(actDragToEdge)
      << QStringList{"MouseMove", "repaint", "changed", "Change 0 pressed 0", "Click bctMove"} << 0 << true;
  // The move itself is reported, but the value stays. The timer still runs from the press in the
  // preparation.
  QTest::newRow("drag without positioning")
      << 0 << (1 << dbmPosMove) << 5 << int(prepPressValue) << int(actDrag) << QStringList{"MouseMove"} << 0 << true;
  QTest::newRow("move without a button") << 0 << 0 << 5 << int(prepNone) << int(actMoveUnpressed)
                                         << QStringList{"MouseMove"} << 0 << false;
  // Other buttons neither step nor take the focus, even on the up button, yet they start the
  // timer.
  QTest::newRow("right press") << 0 << 0 << 5 << int(prepNone) << int(actRightPressUp) << QStringList{"MouseDown"} << 0
                               << true;
  QTest::newRow("middle press without timer")
      << 0 << allowTimer << 5 << int(prepNone) << int(actMiddlePressUp) << QStringList{"MouseDown"} << 0 << false;
  // A key step sets PressedButton as a mouse press does, so OnChange sees 1, but it doesn't start
  // the timer: the repeat comes from the keyboard.
  QTest::newRow("up key") << 0 << 0 << 5 << int(prepFocus) << int(actKeyUp)
                          << QStringList{"KeyDown", "repaint", "changed", "Change 6 pressed 1", "Click bctUp"} << 1
                          << false;
  QTest::newRow("down key at min") << 0 << 0 << 0 << int(prepFocus) << int(actKeyDown)
                                   << QStringList{"KeyDown", "Click bctDown"} << 2 << false;
  // The focus move is posted and not yet visible here; focusMoves checks where it ends.
  QTest::newRow("left key") << 0 << 0 << 5 << int(prepFocus) << int(actKeyLeft) << QStringList{"KeyDown"} << 0 << false;
  QTest::newRow("right key") << 0 << 0 << 5 << int(prepFocus) << int(actKeyRight) << QStringList{"KeyDown"} << 0
                             << false;
  // The key released is an ordinary letter: a key release clears PressedButton whichever key it
  // was.
  QTest::newRow("key released") << 0 << 0 << 5 << int(prepFocus) << int(actKeyRelease)
                                << QStringList{"KeyUp", "repaint"} << 0 << false;
  // No KeyUp appears although a release was sent: the release that belongs to an auto-repeat is
  // ignored, so the button stays drawn as pressed between the steps.
  QTest::newRow("held key repeating") << 0 << 0 << 5 << int(prepUpKey) << int(actKeyRepeat)
                                      << QStringList{"KeyDown", "repaint", "changed", "Change 7 pressed 1",
                                                     "Click bctUp"}
                                      << 1 << false;
  QTest::newRow("enter") << 0 << 0 << 5 << int(prepFocus) << int(actEnter) << QStringList{"KeyDown", "KeyPress"} << 0
                         << false;
  // The same entries as without dbmEnterNext, because the move to the next control happens later.
  QTest::newRow("enter moving on") << enterNext << 0 << 5 << int(prepFocus) << int(actEnter)
                                   << QStringList{"KeyDown", "KeyPress"} << 0 << false;
}

void DigitBarTest::eventOrder() {
  QFETCH(int, modesAdded);
  QFETCH(int, modesRemoved);
  QFETCH(int, position);
  QFETCH(int, prepare);
  QFETCH(int, action);
  Host host;
  ProbeBar* bar = host.bar;
  // Adds before it removes, so a mode named in both columns would end up off.
  bar->SetModes(TDigitBarModes::FromBits((bar->Modes().Bits() | modesAdded) & ~modesRemoved));
  bar->SetPosition(position);
  const int x = 13;
  // The bar is 161 high with buttons of 20: the up button covers rows 0 to 19 and the down button
  // rows 141 to 160.
  const int upY = 5, downY = 150, edgeY = 161 - 20;
  switch (prepare) {
    case prepPressUp: QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(x, upY)); break;
    // Row 30 lies in the value area. The default modes don't position on a click, so the position
    // stays as the row gave it.
    case prepPressValue: QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(x, 30)); break;
    case prepFocus: bar->SetFocus(); break;
    case prepUpKey:
      bar->SetFocus();
      QTest::keyPress(bar, Qt::Key_Up);
      break;
  }
  // The prepared cases count on the focus being there, so that no Enter entry shows up after the
  // log is cleared.
  QVERIFY(prepare == prepNone || bar->Focused());
  // The modes, the position and the preparation have all left entries; the log should hold the one
  // action.
  host.log.clear();
  switch (action) {
    case actPressUp: QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(x, upY)); break;
    case actPressDown: QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(x, downY)); break;
    case actPressDownEdge: QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(x, edgeY)); break;
    case actPressValue: QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(x, host.CentreY())); break;
    case actRelease: QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(x, upY)); break;
    case actDrag: QTest::mouseMove(bar, QPoint(x, host.CentreY())); break;
    case actDragToEdge: QTest::mouseMove(bar, QPoint(x, edgeY)); break;
    case actMoveUnpressed: QTest::mouseMove(bar, QPoint(x, host.CentreY())); break;
    case actRightPressUp: QTest::mousePress(bar, Qt::RightButton, {}, QPoint(x, upY)); break;
    case actMiddlePressUp: QTest::mousePress(bar, Qt::MiddleButton, {}, QPoint(x, upY)); break;
    case actKeyUp: QTest::keyPress(bar, Qt::Key_Up); break;
    case actKeyDown: QTest::keyPress(bar, Qt::Key_Down); break;
    case actKeyLeft: QTest::keyPress(bar, Qt::Key_Left); break;
    case actKeyRight: QTest::keyPress(bar, Qt::Key_Right); break;
    case actKeyRelease: QTest::keyRelease(bar, Qt::Key_A); break;
    case actKeyRepeat: {
      // The window system's auto-repeat: a release and a press, both marked.
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier, QString(), true);
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
      // Sent by hand, because QTest's key functions don't mark their events as auto-repeat.
      QApplication::sendEvent(bar, &release);
      QApplication::sendEvent(bar, &press);
      break;
    }
    case actEnter: QTest::keyPress(bar, Qt::Key_Return); break;
  }
  QFETCH(QStringList, events);
  QCOMPARE(host.log.join(", "), events.join(", "));
  QTEST(int(bar->PressedButton()), "pressed");
  QTEST(bar->RepeatTimer() != nullptr && bar->RepeatTimer()->Running(), "timerRuns");
  if (bar->RepeatTimer() && bar->RepeatTimer()->Running()) {
    // A timer that has just been started waits the long first delay; autoRepeat shows the shorter
    // one that follows.
    QCOMPARE(bar->RepeatTimer()->Interval(), 400);
  }
  // Focus requests are posted: nothing has moved yet.
  QCOMPARE(bar->Focused(), action != actRightPressUp && action != actMiddlePressUp && action != actMoveUnpressed);
  // Ends a press that is still held, so that the bar isn't torn down in the middle of it.
  QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(x, upY));
}

// Shows that a handler can stop a key before the bar acts on it. In the suppress columns -1 and 0
// mean that nothing is swallowed.
void DigitBarTest::suppressedKeys_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("suppressKey");
  QTest::addColumn<int>("suppressChar");
  QTest::addColumn<int>("position");
  QTest::addColumn<QString>("focus");  // who has the focus once posted requests ran
  QTest::newRow("up steps") << int(Qt::Key_Up) << -1 << 0 << 6 << "bar";
  QTest::newRow("up suppressed") << int(Qt::Key_Up) << tk::VK_UP << 0 << 5 << "bar";
  QTest::newRow("down suppressed") << int(Qt::Key_Down) << tk::VK_DOWN << 0 << 5 << "bar";
  QTest::newRow("right moves on") << int(Qt::Key_Right) << -1 << 0 << 5 << "after";
  QTest::newRow("right suppressed") << int(Qt::Key_Right) << tk::VK_RIGHT << 0 << 5 << "bar";
  QTest::newRow("enter moves on") << int(Qt::Key_Return) << -1 << 0 << 5 << "after";
  // 13 is the carriage return that the Enter key produces. It is swallowed as a character in
  // OnKeyPress, not as a key in OnKeyDown.
  QTest::newRow("enter suppressed") << int(Qt::Key_Return) << -1 << 13 << 5 << "bar";
}

void DigitBarTest::suppressedKeys() {
  QFETCH(int, key);
  QFETCH(int, suppressKey);
  QFETCH(int, suppressChar);
  Host host;
  // Without this mode Enter would stay on the bar anyway, and the suppressed row would prove
  // nothing.
  host.bar->SetModes(host.bar->Modes().With(dbmEnterNext));
  host.suppressKey = suppressKey;
  host.suppressChar = char32_t(suppressChar);
  host.bar->SetFocus();
  QTest::keyClick(host.bar, Qt::Key(key));
  // Focus changes are posted by the bar, so they take effect once the event loop has run.
  QCoreApplication::processEvents();
  QTEST(host.bar->Position(), "position");
  QFETCH(QString, focus);
  QCOMPARE(QApplication::focusWidget(), focus == "bar" ? static_cast<QWidget*>(host.bar) : host.after);
}

// The same keys with and without dbmArrowKeys. Left and right end at the same neighbour in both
// cases; up and down step the value when claimed and otherwise move the focus like the other two.
void DigitBarTest::focusMoves_data() {
  QTest::addColumn<bool>("arrowKeys");
  QTest::addColumn<bool>("enterNext");
  QTest::addColumn<int>("key");
  QTest::addColumn<QString>("focus");
  QTest::addColumn<int>("position");
  QTest::newRow("left, claimed") << true << false << int(Qt::Key_Left) << "before" << 5;
  QTest::newRow("right, claimed") << true << false << int(Qt::Key_Right) << "after" << 5;
  QTest::newRow("up, claimed") << true << false << int(Qt::Key_Up) << "bar" << 6;
  QTest::newRow("left, not claimed") << false << false << int(Qt::Key_Left) << "before" << 5;
  QTest::newRow("right, not claimed") << false << false << int(Qt::Key_Right) << "after" << 5;
  // The bar doesn't take the key, so the window's own navigation goes to the previous control and
  // the value stays at 5.
  QTest::newRow("up, not claimed") << false << false << int(Qt::Key_Up) << "before" << 5;
  QTest::newRow("down, not claimed") << false << false << int(Qt::Key_Down) << "after" << 5;
  QTest::newRow("enter") << true << false << int(Qt::Key_Return) << "bar" << 5;
  QTest::newRow("enter, moving on") << true << true << int(Qt::Key_Return) << "after" << 5;
  // Tab follows the order in which the controls were made and needs no mode.
  QTest::newRow("tab") << true << false << int(Qt::Key_Tab) << "after" << 5;
}

void DigitBarTest::focusMoves() {
  QFETCH(bool, arrowKeys);
  QFETCH(bool, enterNext);
  QFETCH(int, key);
  QFETCH(QString, focus);
  Host host;
  TDigitBarModes modes = host.bar->Modes();
  // Both modes are set or cleared explicitly, so the rows don't depend on the defaults.
  modes = arrowKeys ? modes.With(dbmArrowKeys) : modes.Without(dbmArrowKeys);
  modes = enterNext ? modes.With(dbmEnterNext) : modes.Without(dbmEnterNext);
  host.bar->SetModes(modes);
  host.bar->SetFocus();
  // Goes to the widget that has the focus, as a key from the window system would.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
  QCoreApplication::processEvents();
  QWidget* const expected = focus == "bar"      ? static_cast<QWidget*>(host.bar)
                            : focus == "before" ? static_cast<QWidget*>(host.before)
                                                : host.after;
  QCOMPARE(QApplication::focusWidget(), expected);
  QTEST(host.bar->Position(), "position");
}

void DigitBarTest::doubleClickStepsTwice() {
  Host host;
  int clicks = 0;
  // Replaces the host's logging handler, so the clicks are counted here and don't reach the log.
  host.bar->OnClick = [&](QObject*, TBarClickType type) {
    QCOMPARE(type, bctUp);
    ++clicks;
  };
  // What widgets receive from a real double click: press, release, then the
  // second press as a double click, release.
  QTest::mouseClick(host.bar, Qt::LeftButton, {}, QPoint(13, 5));
  QTest::mouseDClick(host.bar, Qt::LeftButton, {}, QPoint(13, 5));
  QTest::mouseRelease(host.bar, Qt::LeftButton, {}, QPoint(13, 5));
  // From 5 to 7: the double click event counts as a press of its own, so rapid clicking loses no
  // step.
  QCOMPARE(host.bar->Position(), 7);
  QCOMPARE(clicks, 2);
}

void DigitBarTest::autoRepeat() {
  Host host;
  // Leaves room above, since the host's limit of 14 could stop the stepping early.
  host.bar->SetMax(100);
  QTest::mousePress(host.bar, Qt::LeftButton, {}, QPoint(13, 5));
  // The first step comes with the press itself, not with the first tick.
  QCOMPARE(host.bar->Position(), 6);
  QCOMPARE(host.bar->RepeatTimer()->Interval(), 400);
  // One step from the press and at least three from ticks, with a generous limit for slow
  // machines.
  QTRY_VERIFY_WITH_TIMEOUT(host.bar->Position() >= 9, 5000);
  // After the first tick the interval drops from 400 to 100 ms.
  QCOMPARE(host.bar->RepeatTimer()->Interval(), 100);
  const QStringList clicks = host.log.filter("Click");
  // The start was 5, so the distance from it is the number of steps: one OnClick for each.
  QCOMPARE(clicks.size(), host.bar->Position() - 5);
  QTest::mouseRelease(host.bar, Qt::LeftButton, {}, QPoint(13, 5));
  QVERIFY(!host.bar->RepeatTimer()->Running());
  const int released = host.bar->Position();
  // Three short intervals, long enough for a timer still running to show.
  QTest::qWait(300);
  QCOMPARE(host.bar->Position(), released);
  // A new press arms it at 400 ms again.
  QTest::mousePress(host.bar, Qt::LeftButton, {}, QPoint(13, 150));
  QCOMPARE(host.bar->RepeatTimer()->Interval(), 400);
  // One step down from the press and two or more from ticks.
  QTRY_VERIFY_WITH_TIMEOUT(host.bar->Position() <= released - 3, 5000);
  QTest::mouseRelease(host.bar, Qt::LeftButton, {}, QPoint(13, 150));
}

// Moving off the bar with the button held lets go of the pressed button for good, but keeps the
// mouse captured until the release.
void DigitBarTest::leavingStopsRepeat() {
  Host host;
  host.bar->SetMax(100);
  QTest::mousePress(host.bar, Qt::LeftButton, {}, QPoint(13, 5));
  host.log.clear();
  QTest::mouseMove(host.bar, QPoint(-20, 5));
  const int left = host.bar->Position();
  // The repaint draws the button raised again. No step goes with it.
  QCOMPARE(host.log.join(", "), QStringList({"MouseMove", "repaint"}).join(", "));
  QCOMPARE(host.bar->PressedButton(), std::uint8_t(0));
  QVERIFY(!host.bar->RepeatTimer()->Running());
  // The bar has to keep the capture, or the release outside it would be lost.
  QVERIFY(host.bar->MouseCapture());
  // Back in with the button still held: no repeat until the next press.
  QTest::mouseMove(host.bar, QPoint(13, 5));
  // Longer than the first delay of 400 ms, so a timer armed again by the return would have stepped
  // by now.
  QTest::qWait(600);
  QCOMPARE(host.bar->Position(), left);
  QCOMPARE(At(host.bar->PaintImage(), 1, 1), Light);  // drawn raised
  host.log.clear();
  QTest::mouseRelease(host.bar, Qt::LeftButton, {}, QPoint(13, 5));
  // The release is handled normally although no button counts as pressed any more.
  QCOMPARE(host.log.join(", "), QStringList({"MouseUp", "repaint"}).join(", "));
}

void DigitBarTest::anotherWindowEndsTheCapture() {
  // A window that opens while the button is held (a dialog called up by its
  // accelerator) takes the mouse: the release never reaches the bar, so its
  // ticks must not go on stepping.
  Host host;
  host.bar->SetMax(100);
  QTest::mousePress(host.bar, Qt::LeftButton, {}, QPoint(13, 5));
  QCOMPARE(host.bar->Position(), 6);
  QWidget dialog;
  dialog.resize(50, 50);
  dialog.show();
  dialog.activateWindow();
  // The capture ends when the other window becomes active, so the test waits for that before it
  // looks.
  QVERIFY(QTest::qWaitForWindowActive(&dialog));
  QVERIFY(!host.bar->MouseCapture());
  // Calls the tick directly instead of waiting for the timer: without the capture it must not
  // step.
  host.bar->RepeatTimerTick();
  QCOMPARE(host.bar->Position(), 6);
  dialog.hide();
}

void DigitBarTest::dragWhileRepeating() {
  // Pressing a button and dragging into the track positions while the
  // repeat keeps stepping.
  Host host;
  host.bar->SetMax(100);
  QTest::mousePress(host.bar, Qt::LeftButton, {}, QPoint(13, 150));
  QCOMPARE(host.bar->Position(), 4);
  QTest::mouseMove(host.bar, QPoint(13, host.CentreY()));
  const int positioned = host.bar->Position();
  // The middle of 0 to 100 is 50. The margin leaves room for rounding.
  QVERIFY(positioned > 40 && positioned < 60);
  // The drag changes the value but not the pressed button, so the ticks go on stepping down from
  // the new position.
  QCOMPARE(host.bar->PressedButton(), std::uint8_t(2));
  QTRY_VERIFY_WITH_TIMEOUT(host.bar->Position() <= positioned - 2, 5000);
  QTest::mouseRelease(host.bar, Qt::LeftButton, {}, QPoint(13, host.CentreY()));
}

void DigitBarTest::movesOutsideAreIgnored() {
  Host host;
  // Without the timer no tick can add entries to the log or move the value between the moves.
  host.bar->SetModes(host.bar->Modes().Without(dbmAllowTimer));
  QTest::mousePress(host.bar, Qt::LeftButton, {}, QPoint(13, host.CentreY()));
  host.log.clear();
  // Captured moves outside arrive but miss the value area.
  QTest::mouseMove(host.bar, QPoint(40, host.CentreY()));
  QTest::mouseMove(host.bar, QPoint(13, 400));
  QTest::mouseMove(host.bar, QPoint(27, 100));
  // The first move outside gives the repaint that goes with letting go, as in leavingStopsRepeat.
  // The later ones find nothing left to undo.
  QCOMPARE(host.log.join(", "), QStringList({"MouseMove", "repaint", "MouseMove", "MouseMove"}).join(", "));
  QCOMPARE(host.bar->Position(), 5);
  // The value area's right edge (exclusive elsewhere) still counts as inside,
  // one pixel beyond the control.
  host.log.clear();
  // The bar is 26 wide, so x = 26 is the rectangle's Right. Row 24 lies close to the top of the
  // value area, which gives the maximum of 14.
  QTest::mouseMove(host.bar, QPoint(26, 24));
  QCOMPARE(host.log.join(", "),
           QStringList({"MouseMove", "repaint", "changed", "Change 14 pressed 0", "Click bctMove"}).join(", "));
  QTest::mouseRelease(host.bar, Qt::LeftButton, {}, QPoint(13, 400));
  // A release far outside the bar still reaches it and ends the capture.
  QVERIFY(!host.bar->MouseCapture());
}

void DigitBarTest::tickErrorStopsRepeat() {
  Host host;
  host.bar->SetMax(100);
  QTest::mousePress(host.bar, Qt::LeftButton, {}, QPoint(13, 5));
  QCOMPARE(host.bar->Position(), 6);
  // Set after the press, so the first step succeeds and the first failure comes from a timer tick.
  host.throwOnClick = true;
  QTRY_COMPARE_WITH_TIMEOUT(host.errors, QStringList{"click failed"}, 5000);
  // Stricter than the plain timer, which goes on after an error: the bar stops its repeat, so a
  // failing handler isn't called again every 100 ms.
  QVERIFY(!host.bar->RepeatTimer()->Running());
  QCOMPARE(host.bar->Position(), 7);  // the step ran, then its OnClick failed
  // On the ordinary input path the error goes to the same display.
  host.errors.clear();
  QTest::keyClick(host.bar, Qt::Key_Up);
  // One message and not two: the list was cleared, and the key reports its error once.
  QCOMPARE(host.errors, QStringList{"click failed"});
  QCOMPARE(host.bar->Position(), 8);
  QTest::mouseRelease(host.bar, Qt::LeftButton, {}, QPoint(13, 5));
}

// Supplies a main that makes the QApplication widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(DigitBarTest)
#include "DigitBarTest.moc"
