#include "toolkit/Guard.h"

#include "runtime/Errors.h"

namespace tk {

std::string Guard::MessageOf(const std::exception_ptr& error) { return rtl::MessageOf(error); }

void Guard::Report(const ErrorBox& box, const std::exception_ptr& error) noexcept {
  try {
    std::rethrow_exception(error);
  } catch (const rtl::EAbort&) {
    // A command the user stopped: it ends like any error, without a box.
  } catch (...) {
    try {
      box.Show(MessageOf(error));
    } catch (...) {
      // The box itself failed (out of memory); the loop must still go on.
    }
  }
}

bool Guard::operator()(const std::function<void()>& action) const noexcept {
  try {
    action();
    return true;
  } catch (...) {
    Report(box_, std::current_exception());
    return false;
  }
}

}  // namespace tk
