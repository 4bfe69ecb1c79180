// The base of our own controls: a QWidget that paints through a TCanvas into an
// image of its client size, with the classic input notifications, published
// events, mouse capture, pointer-left detection and the wanted-keys query.
#pragma once

#include <QEvent>
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "runtime/Color.h"
#include "toolkit/Canvas.h"
#include "toolkit/Colors.h"

namespace tk {

// Virtual-key codes handed to KeyDown and KeyUp.
inline constexpr int VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18,
                     VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36,
                     VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_INSERT = 45, VK_DELETE = 46, VK_F1 = 112;

// Answer flags of the wanted-keys query.
inline constexpr int DLGC_WANTARROWS = 1, DLGC_WANTTAB = 2, DLGC_WANTALLKEYS = 4, DLGC_WANTCHARS = 0x80;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Shift state bits: keys and mouse buttons held, and the double-click mark.
using TShiftState = unsigned;
inline constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64;

using TNotifyEvent = std::function<void(QObject* sender)>;
using TKeyEvent = std::function<void(QObject* sender, int& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(QObject* sender, char32_t& key)>;
using TMouseEvent = std::function<void(QObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(QObject* sender, TShiftState shift, int x, int y)>;

class TCustomControl : public QWidget {
  Q_OBJECT

 public:
  explicit TCustomControl(QWidget* parent = nullptr);
  ~TCustomControl() override;

  // Bounds relative to the parent; the control has no border, so the client
  // size is the size.
  void SetBounds(int left, int top, int width, int height);
  int Left() const { return x(); }
  int Top() const { return y(); }
  int ClientWidth() const { return width(); }
  int ClientHeight() const { return height(); }

  // Schedules a repaint.
  virtual void Invalidate();

  rtl::TColor Color() const { return color_; }
  void SetColor(rtl::TColor color);
  // The font with its colour; a control without its own font follows its parent's.
  QFont Font() const { return font(); }
  void SetFont(const QFont& font);
  rtl::TColor FontColor() const { return fontColor_; }
  void SetFontColor(rtl::TColor color);

  bool Enabled() const { return isEnabled(); }
  void SetEnabled(bool enabled) { setEnabled(enabled); }

  // True when the control and every parent up to the window are visible and enabled.
  bool CanFocus() const;
  void SetFocus();
  bool Focused() const { return hasFocus(); }
  bool TabStop() const { return (focusPolicy() & Qt::TabFocus) != 0; }
  void SetTabStop(bool tabStop);

  // While loading, properties are being read from the window's layout;
  // EndLoading clears the state and runs Loaded.
  bool Loading() const { return loading_; }
  void BeginLoading() { loading_ = true; }
  void EndLoading();

  // True from a left press on the control until the left button is released.
  bool MouseCapture() const { return captured_; }

  // The wanted-keys query of the window's keyboard navigation: DLGC_* flags.
  virtual int WantedKeys() const { return 0; }

  TCanvas& Canvas() { return canvas_; }
  // Paints the control into a new image of its client size, as a repaint would.
  QImage PaintImage();

  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  // The focus moved to or from this control within its window; switching
  // windows or applications raises neither.
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

 protected:
  // Draws the whole client area on Canvas(); called for every repaint.
  virtual void Paint() {}

  // Input notifications. The base versions call the published event; an
  // override calls the base first and then reacts.
  virtual void KeyDown(int& key, TShiftState shift);
  virtual void KeyUp(int& key, TShiftState shift);
  virtual void KeyPress(char32_t& key);
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  // The pointer left the control, also while it holds the mouse capture.
  virtual void MouseLeave() {}
  virtual void FocusChanged(bool /*focused*/) {}
  virtual void EnabledChanged() {}
  virtual void FontChanged() {}
  virtual void Resized() {}
  virtual void Loaded() {}

  // The change notification that travels up the chain of parents as a
  // ControlChangedEvent.
  void Changed();

  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Press(QMouseEvent* event);
  void ReportLeave();

  TCanvas canvas_;
  rtl::TColor color_ = clBtnFace;
  rtl::TColor fontColor_ = clWindowText;
  bool loading_ = false;
  bool captured_ = false;
  bool pointerInside_ = false;
};

// The event type of the change notification (a plain QEvent).
QEvent::Type ControlChangedEvent();

}  // namespace tk
