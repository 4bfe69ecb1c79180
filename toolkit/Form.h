// The top-level window base: a client area of fixed size inside a scroll area,
// the posted move-focus request, and the keyboard navigation that takes the
// arrow keys from controls that do not claim them.
#pragma once

#include <QWidget>
#include <exception>
#include <functional>
#include <string_view>

class QScrollArea;

namespace tk {

class TForm : public QWidget {
  Q_OBJECT

 public:
  explicit TForm(QWidget* parent = nullptr);
  ~TForm() override;

  // The parent of the window's controls; positions are relative to it.
  QWidget* ClientArea() const { return client_; }
  // Fixes the client area's size; scroll bars appear when the window is smaller.
  void SetClientSize(int width, int height);
  void SetCaption(std::string_view caption);

  // Posts the request to move the focus: handled after the current input, it
  // moves to the previous (previous true) or next tab stop of the window.
  void PostNextControl(bool previous);

  // Moves the focus from current to the next (forward) or previous control
  // with the same parent that can take the focus, tab stop or not, wrapping
  // around. Used for arrow keys that the focused control does not claim.
  void SelectNext(QWidget* current, bool forward);

  // True when widget takes the arrow keys itself (a control answering
  // DLGC_WANTARROWS, edit fields, radio buttons, lists ...).
  static bool ClaimsArrows(const QWidget* widget);

  // The top-level form of widget, or nullptr.
  static TForm* FormOf(const QWidget* widget);

  // Shows an error that ended an event handler of a control or a timer tick:
  // through the form's OnException, or else in the error box. Never throws.
  static void HandleException(const QObject* origin, const std::exception_ptr& error) noexcept;

  // Receives the errors that HandleException routes to this form.
  std::function<void(const std::exception_ptr&)> OnException;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QScrollArea* scroll_ = nullptr;
  QWidget* client_ = nullptr;
};

}  // namespace tk
