// TDigitBar: a vertical numeric selector with an up button, a track in which a
// sunken box shows the value, and a down button; mouse, keys and auto-repeat.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include <QImage>

#include "runtime/Color.h"
#include "toolkit/Colors.h"
#include "toolkit/CustomControl.h"
#include "toolkit/Rect.h"
#include "toolkit/Timer.h"

enum TDigitBarMode : std::uint8_t {
  dbmAllowTimer,  // a held mouse button auto-repeats the step
  dbmArrowKeys,   // the control claims the arrow keys from the window's navigation
  dbmArrowWrap,   // a step up from Max goes to Min, a step down from Min to Max
  dbmEnterNext,   // Enter moves the focus to the next control
  dbmPosClick,    // a left press in the value area sets the value
  dbmPosMove,     // dragging over the value area sets the value
  dbmThousands,   // value texts carry thousands separators
};

// A set of TDigitBarMode in one byte, bit n for ordinal n.
class TDigitBarModes {
 public:
  constexpr TDigitBarModes() = default;
  constexpr TDigitBarModes(std::initializer_list<TDigitBarMode> modes) {
    for (TDigitBarMode mode : modes) bits_ |= Bit(mode);
  }
  static constexpr TDigitBarModes FromBits(std::uint8_t bits) {
    TDigitBarModes modes;
    modes.bits_ = bits;
    return modes;
  }
  constexpr std::uint8_t Bits() const { return bits_; }
  constexpr bool Contains(TDigitBarMode mode) const { return (bits_ & Bit(mode)) != 0; }
  constexpr TDigitBarModes With(TDigitBarMode mode) const { return FromBits(bits_ | Bit(mode)); }
  constexpr TDigitBarModes Without(TDigitBarMode mode) const { return FromBits(bits_ & ~Bit(mode)); }
  constexpr bool operator==(const TDigitBarModes&) const = default;

 private:
  static constexpr std::uint8_t Bit(TDigitBarMode mode) { return static_cast<std::uint8_t>(1u << mode); }
  std::uint8_t bits_ = 0;
};

enum TBarClickType { bctUp, bctDown, bctPosition, bctMove };

using TBarClickEvent = std::function<void(QObject* sender, TBarClickType clickType)>;

class TDigitBar : public tk::TCustomControl {
  Q_OBJECT

 public:
  static constexpr TDigitBarModes DefaultModes{dbmAllowTimer, dbmArrowKeys, dbmPosMove};

  explicit TDigitBar(QWidget* parent = nullptr);
  ~TDigitBar() override;

  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);
  std::int32_t BtnHeight() const { return btnHeight_; }
  void SetBtnHeight(std::int32_t value);
  rtl::TColor FocusColor() const { return focusColor_; }
  void SetFocusColor(rtl::TColor value) { focusColor_ = value; }
  std::int32_t Increment() const { return increment_; }
  void SetIncrement(std::int32_t value) { increment_ = value; }
  std::int32_t Max() const { return max_; }
  void SetMax(std::int32_t value);
  std::int32_t Min() const { return min_; }
  void SetMin(std::int32_t value);
  TDigitBarModes Modes() const { return modes_; }
  void SetModes(TDigitBarModes value);
  std::int32_t Position() const { return position_; }
  void SetPosition(std::int32_t value);

  // Read access for the window and tests.
  rtl::TColor FaceColor() const { return faceColor_; }
  std::int32_t BevelWidth() const { return bevelWidth_; }
  std::int32_t TextMargin() const { return textMargin_; }
  std::uint8_t PressedButton() const { return pressedButton_; }
  tk::TRect ValueRect() const { return valueRect_; }
  const tk::TTimer* RepeatTimer() const { return repeatTimer_.get(); }
  const QImage& UpGlyph() const { return upGlyph_; }
  const QImage& DownGlyph() const { return downGlyph_; }

  int WantedKeys() const override;

  // C with Amount taken from each of red, green and blue, floored at 0.
  static rtl::TColor DarkenColor(rtl::TColor color, int amount);

  tk::TNotifyEvent OnChange;
  TBarClickEvent OnClick;

 protected:
  virtual void RecalcSize();
  virtual void Change();
  virtual void StepUp();
  virtual void StepDown();
  virtual void PositionFromY(int y, int topY, int bottomY);
  virtual std::int32_t PositionOffset(int span);
  virtual std::string GetValueText(bool widest);

  std::string FormatValue(std::int32_t value) const;
  // Paints Width rings inside rect and leaves rect as the inner rectangle.
  void DrawBevel(tk::TRect& rect, rtl::TColor topColor, rtl::TColor bottomColor, int width, bool sunken);

  void ClickUp();
  void ClickDown();
  void ClickPosition(int x, int y, TBarClickType clickType);
  void RepeatTimerTick();

  void Paint() override;
  void Loaded() override;
  void FontChanged() override;
  void Resized() override;
  void KeyDown(int& key, tk::TShiftState shift) override;
  void KeyUp(int& key, tk::TShiftState shift) override;
  void KeyPress(char32_t& key) override;
  void MouseDown(tk::TMouseButton button, tk::TShiftState shift, int x, int y) override;
  void MouseMove(tk::TShiftState shift, int x, int y) override;
  void MouseUp(tk::TMouseButton button, tk::TShiftState shift, int x, int y) override;
  void MouseLeave() override;
  void FocusChanged(bool focused) override;
  void EnabledChanged() override;

 private:
  void StopRepeat();

  bool autoSize_ = true;
  rtl::TColor faceColor_ = tk::clBtnFace;
  std::int32_t bevelWidth_ = 2;
  std::int32_t btnHeight_ = 10;
  rtl::TColor focusColor_ = rtl::clAqua;
  std::int32_t increment_ = 1;
  std::int32_t max_ = 100;
  std::int32_t min_ = 0;
  TDigitBarModes modes_ = DefaultModes;
  std::int32_t position_ = 0;
  std::int32_t textMargin_ = 1;
  std::uint8_t pressedButton_ = 0;
  QImage upGlyph_;
  QImage downGlyph_;
  tk::TRect valueRect_;
  // Made on first need; declared last so that it goes first.
  std::unique_ptr<tk::TTimer> repeatTimer_;
};
