// The program's one error box: modal, stop icon, one OK button, the
// application title as caption, over its owner window. Tests replace the box
// through Answer.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class QWidget;

namespace tk {

// What the box shows.
struct ErrorBoxContent {
  std::string Caption;
  std::string Text;
};

class ErrorBox {
 public:
  // The box opens over owner, its parent, so that window systems which place
  // windows themselves (Wayland) centre it there; without an owner, over the
  // active window.
  explicit ErrorBox(QWidget* owner = nullptr) : owner_(owner) {}

  // Shows message (with the full stop rule applied) modally over the owner
  // and returns when the user has closed it.
  void Show(std::string_view message) const;

  // The title taken from the executable's file name.
  static std::string Caption();

  // When set, receives what the box would show, and no box opens.
  std::function<void(const ErrorBoxContent&)> Answer;

 private:
  QWidget* owner_;
};

}  // namespace tk
