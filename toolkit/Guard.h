// Runs an event handler so that no exception reaches Qt's event loop: any
// error ends the handler and is shown in the error box, except the silent
// rtl::EAbort of a stopped command. Nothing is rolled back.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "toolkit/ErrorBox.h"

namespace tk {

class Guard {
 public:
  explicit Guard(const ErrorBox& box) : box_(box) {}

  // Runs action; returns false when it ended by an error, after the box.
  bool operator()(const std::function<void()>& action) const noexcept;

  // The message the box shows for a caught error.
  static std::string MessageOf(const std::exception_ptr& error);

  // Shows a caught error in box, unless it is the silent one. Never throws.
  static void Report(const ErrorBox& box, const std::exception_ptr& error) noexcept;

 private:
  const ErrorBox& box_;
};

}  // namespace tk
