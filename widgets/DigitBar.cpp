/*
 * Turns clicks, drags, arrow keys and timer ticks into an integer kept between Min and Max, and
 * paints it as a box sliding along a vertical track. Steps and pointer positions both end in
 * SetPosition, which clamps, stores, repaints and notifies. Paint records the track in valueRect_
 * and ClickPosition reads it back, so drawing and pointer mapping must keep the same geometry.
 * pressedButton_ (0 none, 1 up, 2 down) ties a press to the bevels and to the repeat timer.
 */
#include "widgets/DigitBar.h"

#include <QFontMetrics>
#include <QString>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <limits>

#include "toolkit/BitmapResource.h"
#include "toolkit/Form.h"

namespace {

constexpr int FirstRepeatDelay = 400;  // ms from the press to the first tick
constexpr int RepeatInterval = 100;    // ms between later ticks
constexpr char32_t EnterCharacter = 13;

// Steps are computed wide and saturated, so that no Increment overflows.
std::int32_t Saturate(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Characters, not bytes: a locale's separator may take several bytes.
std::size_t CharacterCount(const std::string& text) {
  // A UTF-8 continuation byte has the form 10xxxxxx and is skipped, so the two bytes C2 A0 count
  // as one character.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

TDigitBar::TDigitBar(QWidget* parent) : tk::TCustomControl(parent) {
  upGlyph_ = tk::LoadBitmapResource("DigitBarUp");
  downGlyph_ = tk::LoadBitmapResource("DigitBarDn");
  SetColor(tk::clWindow);
  resize(24, 100);
  SetTabStop(true);
  setAttribute(Qt::WA_InputMethodEnabled, false);
}

TDigitBar::~TDigitBar() = default;

void TDigitBar::SetAutoSize(bool value) {
  if (value == autoSize_) return;
  autoSize_ = value;
  if (value) RecalcSize();
}

void TDigitBar::SetBtnHeight(std::int32_t value) {
  if (value == btnHeight_) return;
  btnHeight_ = value;
  RecalcSize();
}

// Max cannot pass below Min, so order matters when a range moves: from 0..100 to 200..300 set Max
// first, since SetMin(200) would stop at 100. The new limit is stored before SetPosition runs,
// because that clamps against it.
void TDigitBar::SetMax(std::int32_t value) {
  if (value < min_) value = min_;
  if (value == max_) return;
  max_ = value;
  if (max_ < position_) SetPosition(max_);
  RecalcSize();
}

void TDigitBar::SetMin(std::int32_t value) {
  if (value > max_) value = max_;
  if (value == min_) return;
  min_ = value;
  if (min_ > position_) SetPosition(min_);
  RecalcSize();
}

void TDigitBar::SetModes(TDigitBarModes value) {
  if (value == modes_) return;
  modes_ = value;
  RecalcSize();
}

void TDigitBar::SetPosition(std::int32_t value) {
  if (value > max_) {
    value = max_;
  } else if (value < min_) {
    value = min_;
  }
  // An unchanged value ends here, so a handler that sets the same value again does not recurse.
  if (value == position_) return;
  position_ = value;
  Invalidate();
  Change();
}

int TDigitBar::WantedKeys() const {
  return tk::TCustomControl::WantedKeys() | (modes_.Contains(dbmArrowKeys) ? tk::DLGC_WANTARROWS : 0);
}

rtl::TColor TDigitBar::DarkenColor(rtl::TColor color, int amount) {
  const QColor rgb = tk::ResolveColor(color);
  return rtl::RGBColor(std::max(rgb.red() - amount, 0), std::max(rgb.green() - amount, 0),
                       std::max(rgb.blue() - amount, 0));
}

// Measures the text of a limit, not of the current value, so the width holds still while the
// position moves. Should SetBounds lead back here through Resized, the sizes already match and the
// call ends in a repaint.
void TDigitBar::RecalcSize() {
  if (Loading() || !autoSize_) {
    Invalidate();
    return;
  }
  const QFontMetrics metrics(Font());
  const int frame = 2 * (bevelWidth_ + textMargin_);
  const int cx = metrics.horizontalAdvance(QString::fromStdString(GetValueText(true))) + frame;
  int cy = metrics.height() + frame + 2 * btnHeight_;
  // The height only grows; the width always follows the text.
  if (ClientHeight() > cy) cy = ClientHeight();
  if (ClientWidth() == cx && ClientHeight() == cy) {
    Invalidate();
  } else {
    SetBounds(Left(), Top(), cx, cy);
  }
}

void TDigitBar::Change() {
  Changed();
  if (OnChange) OnChange(this);
}

// A short last step lands on Max, and only a step from Max itself wraps: with 0..100 and an
// Increment of 30, 90 goes to 100, then to 0 under dbmArrowWrap. The comparison is in 64 bits
// because max_ - increment_ may leave the 32-bit range.
void TDigitBar::StepUp() {
  if (modes_.Contains(dbmArrowWrap) && position_ == max_) {
    SetPosition(min_);
  } else if (std::int64_t{position_} <= std::int64_t{max_} - increment_) {
    SetPosition(Saturate(std::int64_t{position_} + increment_));
  } else {
    SetPosition(max_);
  }
}

void TDigitBar::StepDown() {
  if (modes_.Contains(dbmArrowWrap) && position_ == min_) {
    SetPosition(max_);
  } else if (std::int64_t{position_} >= std::int64_t{min_} + increment_) {
    SetPosition(Saturate(std::int64_t{position_} - increment_));
  } else {
    SetPosition(min_);
  }
}

// Maps a pointer height to a value, Min at the bottom: with 0..100, topY 20 and bottomY 80, y 65
// gives 100 * 15 / 60 = 25. The division is reached only when topY < y < bottomY, so its divisor
// is above 0 even in a very short track.
void TDigitBar::PositionFromY(int y, int topY, int bottomY) {
  std::int32_t value;
  if (y >= bottomY) {
    value = min_;
  } else if (y <= topY) {
    value = max_;
  } else {
    const double exact =
        min_ + (static_cast<double>(max_) - min_) * (bottomY - y) / (static_cast<double>(bottomY) - topY);
    value = static_cast<std::int32_t>(std::round(exact));  // halves away from zero
  }
  SetPosition(value);
}

// The way back from PositionFromY: the box's distance in pixels from the bottom of the track.
// Position 25 of 0..100 with a span of 60 gives 15.5, cut to 15. The -1 for an empty range avoids
// dividing by 0 and makes Paint centre the box.
std::int32_t TDigitBar::PositionOffset(int span) {
  if (max_ <= min_) return -1;
  const double share = (static_cast<double>(position_) - min_) / (static_cast<double>(max_) - min_);
  return static_cast<std::int32_t>(share * span + 0.5);
}

std::string TDigitBar::GetValueText(bool widest) {
  if (!widest) return FormatValue(position_);
  std::string text = FormatValue(max_);
  std::string minText = FormatValue(min_);
  if (CharacterCount(minText) > CharacterCount(text)) text = std::move(minText);
  return text;
}

std::string TDigitBar::FormatValue(std::int32_t value) const {
  if (!modes_.Contains(dbmThousands)) return std::to_string(value);
  // Empty in the C locale, which leaves the digits unseparated.
  const std::string separator = std::localeconv()->thousands_sep;
  const std::string digits = std::to_string(std::llabs(std::int64_t{value}));
  std::string text = value < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A separator goes where the digits left are a multiple of three: 1234567 gets one before i =
    // 1 and i = 4, and i > 0 keeps one from leading 123456.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += separator;
    text += digits[i];
  }
  return text;
}

// topColor goes to the left and top, bottomColor to the right and bottom, so the caller swaps the
// two for a sunken look. With width 2, {0, 0, 24, 10} shrinks to {2, 2, 22, 8}.
void TDigitBar::DrawBevel(tk::TRect& rect, rtl::TColor topColor, rtl::TColor bottomColor, int width, bool sunken) {
  tk::TCanvas& canvas = Canvas();
  const tk::TRect outer = rect;
  for (int k = 0; k < width; ++k) {
    const int l = outer.Left + k, t = outer.Top + k;
    const int r = outer.Right - 1 - k, b = outer.Bottom - 1 - k;
    canvas.SetPenColor(topColor);
    canvas.Column(l, t, b - 1);
    canvas.Row(t, l, r - 1);
    canvas.SetPenColor(bottomColor);
    canvas.Column(r, t, b);
    canvas.Row(b, l, r);
  }
  rect = {outer.Left + width, outer.Top + width, outer.Right - width, outer.Bottom - width};
  if (width <= 0) return;
  if (sunken) {
    // The innermost ring again, darker, so the box looks pressed in.
    const int k = width - 1;
    const int l = outer.Left + k, t = outer.Top + k;
    const int r = outer.Right - 1 - k, b = outer.Bottom - 1 - k;
    canvas.SetPenColor(DarkenColor(topColor, 128));
    canvas.Column(l, t, b);
    canvas.Row(t, l, r - 1);
    canvas.SetPenColor(DarkenColor(bottomColor, 128));
    canvas.Column(r, t, b);
    canvas.Row(b, outer.Left + 1, r);
  } else {
    // A darker outer right and bottom edge for the raised look.
    canvas.SetPenColor(DarkenColor(bottomColor, 128));
    canvas.Column(outer.Right - 1, outer.Top, outer.Bottom - 1);
    canvas.Row(outer.Bottom - 1, outer.Left + 1, outer.Right - 1);
  }
}

void TDigitBar::Paint() {
  tk::TCanvas& canvas = Canvas();
  const rtl::TColor light = tk::clBtnHighlight;
  const rtl::TColor dark = tk::clBtnShadow;
  const std::string text = GetValueText(false);
  const int cw = ClientWidth(), ch = ClientHeight(), bh = btnHeight_;
  const int w = bevelWidth_, m = textMargin_;

  tk::TRect upRect{0, 0, cw, bh};
  valueRect_ = {0, bh, cw, ch - bh};
  tk::TRect downRect{0, ch - bh, cw, ch};

  canvas.SetFont(Font(), FontColor());
  canvas.SetBrushColor(faceColor_);
  canvas.FillRect({0, 0, cw, ch});

  // In the usual sense of these operations white glyph pixels leave the face as it is, while black
  // ones come out black when enabled and white when disabled.
  const tk::TRasterOp op = Enabled() ? tk::TRasterOp::SrcAnd : tk::TRasterOp::MergePaint;
  canvas.CopyRaster(upRect.Left + (cw - upGlyph_.width()) / 2, upRect.Top + (bh - upGlyph_.height()) / 2, upGlyph_, op);
  canvas.CopyRaster(downRect.Left + (cw - downGlyph_.width()) / 2, downRect.Top + (bh - downGlyph_.height()) / 2,
                    downGlyph_, op);

  if (pressedButton_ == 1) {
    DrawBevel(upRect, dark, light, w, true);
  } else {
    DrawBevel(upRect, light, dark, w, false);
  }
  if (pressedButton_ == 2) {
    DrawBevel(downRect, dark, light, w, true);
  } else {
    DrawBevel(downRect, light, dark, w, false);
  }

  canvas.SetPenColor(dark);
  canvas.Column(valueRect_.Left, valueRect_.Top, valueRect_.Bottom - 1);
  canvas.SetPenColor(light);
  canvas.Column(valueRect_.Right - 1, valueRect_.Top, valueRect_.Bottom - 1);

  const int textWidth = canvas.TextWidth(text);
  const int textHeight = canvas.TextHeight(text);
  const int tx = std::max((cw - textWidth) / 2, 0) + valueRect_.Left;
  const int boxHeight = textHeight + 2 * (w + m);
  const int span = valueRect_.Bottom - valueRect_.Top - boxHeight;
  int off = PositionOffset(span);
  if (off < 0) off = span / 2;  // Min = Max: centred
  if (off < 0) off = 0;         // taller than the track: at its bottom
  const int half = boxHeight / 2;
  // With a height of 100, buttons of 10 and text 14 high, the track is 10..90, boxHeight 20 and
  // span 60, so position 25 of 0..100 has off 15 and a box from 55 to 75. Its centre, 65, is the y
  // that ClickPosition turns back into 25.
  tk::TRect box{valueRect_.Left, valueRect_.Bottom - off - 2 * half, valueRect_.Right, valueRect_.Bottom - off};
  DrawBevel(box, tk::clBtnShadow, tk::clBtnHighlight, w, true);
  canvas.SetBrushColor(Focused() ? focusColor_ : Color());
  canvas.FillRect(box);
  canvas.TextRect(box, tx, box.Top + m, text);
}

// While loading, RecalcSize only repaints, so the size is worked out here.
void TDigitBar::Loaded() {
  tk::TCustomControl::Loaded();
  RecalcSize();
}

void TDigitBar::FontChanged() {
  tk::TCustomControl::FontChanged();
  RecalcSize();
}

void TDigitBar::Resized() {
  tk::TCustomControl::Resized();
  if (Loading()) {
    Invalidate();
  } else {
    RecalcSize();
  }
}

// OnClick follows the step, so it comes after any OnChange, and it fires even when the value
// stayed at Max.
void TDigitBar::ClickUp() {
  StepUp();
  if (OnClick) OnClick(this, bctUp);
}

void TDigitBar::ClickDown() {
  StepDown();
  if (OnClick) OnClick(this, bctDown);
}

void TDigitBar::ClickPosition(int x, int y, TBarClickType clickType) {
  if (x < valueRect_.Left || x > valueRect_.Right || y < valueRect_.Top || y > valueRect_.Bottom) {
    return;
  }
  // Half the value box's height: the box's centre follows the pointer.
  const int m = Canvas().TextHeight("7") / 2 + bevelWidth_ + textMargin_;
  PositionFromY(y, valueRect_.Top + m, valueRect_.Bottom - m);
  if (OnClick) OnClick(this, clickType);
}

void TDigitBar::RepeatTimerTick() {
  // The first tick ran on the longer delay: ticks come about 400, 500 and 600 ms after the press.
  // A press in the track arms the timer too, but with pressedButton_ 0 its ticks step nothing.
  repeatTimer_->SetInterval(RepeatInterval);
  if (pressedButton_ == 0 || !MouseCapture()) return;
  try {
    if (pressedButton_ == 1) {
      ClickUp();
    } else {
      ClickDown();
    }
  } catch (...) {
    // A failing handler is reported once, not at each interval; TTimer::Tick catches the rethrown
    // error.
    repeatTimer_->SetEnabled(false);
    throw;
  }
}

void TDigitBar::StopRepeat() {
  if (repeatTimer_) repeatTimer_->SetEnabled(false);
}

void TDigitBar::KeyDown(int& key, tk::TShiftState shift) {
  tk::TCustomControl::KeyDown(key, shift);
  switch (key) {
    case tk::VK_LEFT:
    case tk::VK_RIGHT:
      if (tk::TForm* form = tk::TForm::FormOf(this)) form->PostNextControl(key == tk::VK_LEFT);
      break;
    case tk::VK_UP:
      pressedButton_ = 1;
      ClickUp();
      break;
    case tk::VK_DOWN:
      pressedButton_ = 2;
      ClickDown();
      break;
    default: break;
  }
}

void TDigitBar::KeyUp(int& key, tk::TShiftState shift) {
  tk::TCustomControl::KeyUp(key, shift);
  pressedButton_ = 0;
  Invalidate();
}

void TDigitBar::KeyPress(char32_t& key) {
  tk::TCustomControl::KeyPress(key);
  if (key == EnterCharacter && modes_.Contains(dbmEnterNext)) {
    if (tk::TForm* form = tk::TForm::FormOf(this)) form->PostNextControl(false);
  }
}

void TDigitBar::MouseDown(tk::TMouseButton button, tk::TShiftState shift, int x, int y) {
  tk::TCustomControl::MouseDown(button, shift, x, y);
  if (modes_.Contains(dbmAllowTimer)) {
    if (!repeatTimer_) repeatTimer_ = std::make_unique<tk::TTimer>(this);
    repeatTimer_->SetOnTimer([this] { RepeatTimerTick(); });
    // An earlier hold may have left the interval at RepeatInterval.
    repeatTimer_->SetInterval(FirstRepeatDelay);
    repeatTimer_->SetEnabled(true);
  }
  if (button != tk::TMouseButton::mbLeft) return;
  if (CanFocus()) SetFocus();
  if (y < btnHeight_) {
    pressedButton_ = 1;
    ClickUp();
  } else if (y >= ClientHeight() - btnHeight_) {
    pressedButton_ = 2;
    ClickDown();
  } else if (modes_.Contains(dbmPosClick)) {
    ClickPosition(x, y, bctPosition);
  }
}

void TDigitBar::MouseMove(tk::TShiftState shift, int x, int y) {
  tk::TCustomControl::MouseMove(shift, x, y);
  // ClickPosition ignores points outside the track, so the value stays put while the pointer is
  // over a button.
  if ((shift & tk::ssLeft) && modes_.Contains(dbmPosMove)) ClickPosition(x, y, bctMove);
}

void TDigitBar::MouseUp(tk::TMouseButton button, tk::TShiftState shift, int x, int y) {
  tk::TCustomControl::MouseUp(button, shift, x, y);
  StopRepeat();
  pressedButton_ = 0;
  Invalidate();
}

// Leaving ends the hold: coming back with the mouse button still down does not resume the steps.
void TDigitBar::MouseLeave() {
  tk::TCustomControl::MouseLeave();
  StopRepeat();
  pressedButton_ = 0;
  Invalidate();
}

void TDigitBar::FocusChanged(bool focused) {
  tk::TCustomControl::FocusChanged(focused);
  Invalidate();
}

// Paint picks the glyphs' raster operation by Enabled(), so they must be drawn again.
void TDigitBar::EnabledChanged() {
  tk::TCustomControl::EnabledChanged();
  Invalidate();
}
