#include "toolkit/Form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QRadioButton>
#include <QScrollArea>
#include <QString>
#include <QVBoxLayout>

#include "toolkit/CustomControl.h"
#include "toolkit/ErrorBox.h"
#include "toolkit/Guard.h"

namespace tk {

namespace {

// The posted move-focus request.
class NextControlEvent : public QEvent {
 public:
  explicit NextControlEvent(bool previous) : QEvent(Type()), previous_(previous) {}
  static QEvent::Type Type() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  bool Previous() const { return previous_; }

 private:
  bool previous_;
};

bool IsArrow(int key) {
  return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

}  // namespace

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(false);
  // The scroll area is a frame only: it takes neither focus nor arrow keys.
  scroll_->setFocusPolicy(Qt::NoFocus);
  client_ = new QWidget;
  scroll_->setWidget(client_);
  layout->addWidget(scroll_);
  qApp->installEventFilter(this);
}

TForm::~TForm() {
  if (qApp) qApp->removeEventFilter(this);
}

void TForm::SetClientSize(int width, int height) { client_->setFixedSize(width, height); }

void TForm::SetCaption(std::string_view caption) {
  setWindowTitle(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
}

void TForm::PostNextControl(bool previous) { QCoreApplication::postEvent(this, new NextControlEvent(previous)); }

void TForm::SelectNext(QWidget* current, bool forward) {
  if (!current) return;
  QWidget* const parent = current->parentWidget();
  for (QWidget* w = forward ? current->nextInFocusChain() : current->previousInFocusChain(); w && w != current;
       w = forward ? w->nextInFocusChain() : w->previousInFocusChain()) {
    // Our own controls are focusable whatever their tab stop; Qt's own
    // widgets without a focus policy (labels, frames) are not.
    const bool focusable = w->focusPolicy() != Qt::NoFocus || qobject_cast<const TCustomControl*>(w) != nullptr;
    if (w->parentWidget() == parent && w->window() == this && focusable && w->isVisible() && w->isEnabled()) {
      w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return;
    }
  }
}

bool TForm::ClaimsArrows(const QWidget* widget) {
  if (const auto* control = qobject_cast<const TCustomControl*>(widget)) {
    return (control->WantedKeys() & DLGC_WANTARROWS) != 0;
  }
  // Radio buttons move within their group; push buttons and check boxes leave
  // the arrows to the window; edit fields, lists and the like keep them.
  if (qobject_cast<const QRadioButton*>(widget)) return true;
  if (qobject_cast<const QAbstractButton*>(widget)) return false;
  return true;
}

TForm* TForm::FormOf(const QWidget* widget) { return widget ? qobject_cast<TForm*>(widget->window()) : nullptr; }

void TForm::HandleException(const QObject* origin, const std::exception_ptr& error) noexcept {
  try {
    const QObject* o = origin;
    while (o && !o->isWidgetType()) o = o->parent();
    TForm* form = FormOf(static_cast<const QWidget*>(o));
    if (form && form->OnException) {
      form->OnException(error);
    } else {
      Guard::Report(ErrorBox(form), error);
    }
  } catch (...) {
    // Showing the error failed as well; the event loop must go on.
  }
}

bool TForm::event(QEvent* event) {
  if (event->type() == NextControlEvent::Type()) {
    focusNextPrevChild(!static_cast<NextControlEvent*>(event)->Previous());
    return true;
  }
  return QWidget::event(event);
}

bool TForm::eventFilter(QObject* watched, QEvent* event) {
  // The dialog navigation sees arrow keys before the focused control does.
  if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    if (IsArrow(key->key()) && !(key->modifiers() & Qt::AltModifier) && widget->window() == this &&
        widget == focusWidget() && !ClaimsArrows(widget)) {
      SelectNext(widget, key->key() == Qt::Key_Right || key->key() == Qt::Key_Down);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace tk
