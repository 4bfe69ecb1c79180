// The program's one error box: modal, stop icon, one OK button, the
// application title as caption. Tests replace the box through Answer.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tk {

// What the box shows.
struct ErrorBoxContent {
  std::string Caption;
  std::string Text;
};

class ErrorBox {
 public:
  // Shows message (with the full stop rule applied) modally over the active
  // window and returns when the user has closed it.
  void Show(std::string_view message) const;

  // The title taken from the executable's file name.
  static std::string Caption();

  // When set, receives what the box would show, and no box opens.
  std::function<void(const ErrorBoxContent&)> Answer;
};

}  // namespace tk
