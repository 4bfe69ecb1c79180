#include "toolkit/CustomControl.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <exception>

#include "toolkit/Form.h"

namespace tk {

namespace {

int VirtualKey(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: break;
  }
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return VK_F1 + (qtKey - Qt::Key_F1);
  // Digits and letters have the same codes in both worlds.
  if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)) {
    return qtKey;
  }
  return 0xFF;  // a key without a code of its own
}

TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= ssShift;
  if (modifiers & Qt::AltModifier) shift |= ssAlt;
  if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
  if (buttons & Qt::LeftButton) shift |= ssLeft;
  if (buttons & Qt::RightButton) shift |= ssRight;
  if (buttons & Qt::MiddleButton) shift |= ssMiddle;
  return shift;
}

bool ButtonOf(Qt::MouseButton qtButton, TMouseButton& button) {
  switch (qtButton) {
    case Qt::LeftButton: button = TMouseButton::mbLeft; return true;
    case Qt::RightButton: button = TMouseButton::mbRight; return true;
    case Qt::MiddleButton: button = TMouseButton::mbMiddle; return true;
    default: return false;
  }
}

bool IsMoveBetweenControls(Qt::FocusReason reason) {
  return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

// Runs one notification; an error ends it and goes to the window's error display.
template <class Action>
void Dispatch(QObject* origin, Action&& action) noexcept {
  try {
    action();
  } catch (...) {
    TForm::HandleException(origin, std::current_exception());
  }
}

}  // namespace

QEvent::Type ControlChangedEvent() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

TCustomControl::TCustomControl(QWidget* parent) : QWidget(parent) {
  // Opaque: Paint covers every pixel, so no background is erased first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  // A click does not focus the control by itself; a control that wants the
  // focus on a press takes it in its own reaction.
  setFocusPolicy(Qt::NoFocus);
}

TCustomControl::~TCustomControl() = default;

void TCustomControl::SetBounds(int left, int top, int width, int height) {
  const QSize old = size();
  setGeometry(left, top, width, height);
  // Qt holds back the resize event of a hidden widget until it is shown; the
  // control learns of its new size at once all the same.
  if (!isVisible() && size() != old) Dispatch(this, [this] { Resized(); });
}

void TCustomControl::Invalidate() { update(); }

void TCustomControl::SetColor(rtl::TColor color) {
  if (color == color_) return;
  color_ = color;
  Invalidate();
}

void TCustomControl::SetFont(const QFont& font) { setFont(font); }

void TCustomControl::SetFontColor(rtl::TColor color) {
  if (color == fontColor_) return;
  fontColor_ = color;
  FontChanged();
}

bool TCustomControl::CanFocus() const {
  for (const QWidget* w = this; w; w = w->parentWidget()) {
    if (!w->isVisible() || !w->isEnabled()) return false;
    if (w->isWindow()) break;
  }
  return true;
}

void TCustomControl::SetFocus() { setFocus(Qt::OtherFocusReason); }

void TCustomControl::SetTabStop(bool tabStop) { setFocusPolicy(tabStop ? Qt::TabFocus : Qt::NoFocus); }

void TCustomControl::EndLoading() {
  loading_ = false;
  Loaded();
}

QImage TCustomControl::PaintImage() {
  QImage image(size(), QImage::Format_RGB32);
  image.fill(ResolveColor(color_));
  canvas_.SetTarget(&image);
  Dispatch(this, [this] { Paint(); });
  canvas_.SetTarget(nullptr);
  return image;
}

void TCustomControl::KeyDown(int& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TCustomControl::KeyUp(int& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TCustomControl::KeyPress(char32_t& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

void TCustomControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TCustomControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TCustomControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TCustomControl::Changed() {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    QEvent changed(ControlChangedEvent());
    QCoreApplication::sendEvent(w, &changed);
    if (w->isWindow()) break;
  }
}

bool TCustomControl::event(QEvent* event) {
  // Another window taking over (a dialog opened while the button is held)
  // ends the capture; its release goes elsewhere and never arrives here.
  if (event->type() == QEvent::WindowDeactivate) captured_ = false;
  return QWidget::event(event);
}

void TCustomControl::paintEvent(QPaintEvent* /*event*/) {
  const QImage image = PaintImage();
  QPainter painter(this);
  painter.drawImage(0, 0, image);
}

void TCustomControl::keyPressEvent(QKeyEvent* event) {
  event->accept();
  int key = VirtualKey(event->key());
  const TShiftState shift = ShiftOf(event->modifiers(), Qt::NoButton);
  Dispatch(this, [&] { KeyDown(key, shift); });
  const QString text = event->text();
  if (!text.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    char32_t character = text.toUcs4().value(0);
    Dispatch(this, [&] { KeyPress(character); });
  }
}

void TCustomControl::keyReleaseEvent(QKeyEvent* event) {
  event->accept();
  // A held key repeats its key-downs only; the one key-up comes at the end.
  if (event->isAutoRepeat()) return;
  int key = VirtualKey(event->key());
  const TShiftState shift = ShiftOf(event->modifiers(), Qt::NoButton);
  Dispatch(this, [&] { KeyUp(key, shift); });
}

void TCustomControl::Press(QMouseEvent* event) {
  TMouseButton button;
  if (!ButtonOf(event->button(), button)) return;
  // The left button captures the mouse until it is released.
  if (button == TMouseButton::mbLeft) captured_ = true;
  pointerInside_ = true;
  TShiftState shift = ShiftOf(event->modifiers(), event->buttons());
  if (event->type() == QEvent::MouseButtonDblClick) shift |= ssDouble;
  const QPoint p = event->position().toPoint();
  Dispatch(this, [&] { MouseDown(button, shift, p.x(), p.y()); });
}

void TCustomControl::mousePressEvent(QMouseEvent* event) {
  event->accept();
  Press(event);
}

void TCustomControl::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  Press(event);
}

void TCustomControl::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  const QPoint p = event->position().toPoint();
  const bool inside = rect().contains(p);
  // Qt grabs the mouse for every button; only the left button captures it
  // here, so other moves outside do not belong to the control.
  if (!captured_ && !inside) {
    if (pointerInside_) ReportLeave();
    return;
  }
  const TShiftState shift = ShiftOf(event->modifiers(), event->buttons());
  Dispatch(this, [&] { MouseMove(shift, p.x(), p.y()); });
  // Under a grab Qt sends no leave event: detect it from the moves.
  if (captured_ && !inside && pointerInside_) ReportLeave();
  if (inside) pointerInside_ = true;
}

void TCustomControl::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  TMouseButton button;
  if (!ButtonOf(event->button(), button)) return;
  const QPoint p = event->position().toPoint();
  const bool inside = rect().contains(p);
  const bool wasCaptured = captured_;
  if (button == TMouseButton::mbLeft) captured_ = false;
  if (!wasCaptured && !inside) return;
  const TShiftState shift = ShiftOf(event->modifiers(), event->buttons());
  Dispatch(this, [&] { MouseUp(button, shift, p.x(), p.y()); });
  if (!inside && pointerInside_) ReportLeave();
}

void TCustomControl::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  pointerInside_ = true;
}

void TCustomControl::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (pointerInside_) ReportLeave();
}

void TCustomControl::ReportLeave() {
  pointerInside_ = false;
  Dispatch(this, [this] { MouseLeave(); });
}

void TCustomControl::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // OnEnter and OnExit belong to moves between controls, not to the window
  // being activated or deactivated as a whole.
  const bool move = IsMoveBetweenControls(event->reason());
  Dispatch(this, [this, move] {
    if (move && OnEnter) OnEnter(this);
    FocusChanged(true);
  });
}

void TCustomControl::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  const bool move = IsMoveBetweenControls(event->reason());
  Dispatch(this, [this, move] {
    if (move && OnExit) OnExit(this);
    FocusChanged(false);
  });
}

void TCustomControl::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  switch (event->type()) {
    case QEvent::EnabledChange:
      if (!isEnabled()) captured_ = false;
      Dispatch(this, [this] { EnabledChanged(); });
      break;
    case QEvent::FontChange: Dispatch(this, [this] { FontChanged(); }); break;
    default: break;
  }
}

void TCustomControl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Dispatch(this, [this] { Resized(); });
}

void TCustomControl::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  captured_ = false;
}

}  // namespace tk
