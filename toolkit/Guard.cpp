#include "toolkit/Guard.h"

#include "runtime/Errors.h"

namespace tk {

std::string Guard::MessageOf(const std::exception_ptr& error) { return rtl::MessageOf(error); }

bool Guard::operator()(const std::function<void()>& action) const noexcept {
  try {
    action();
    return true;
  } catch (...) {
    try {
      box_.Show(MessageOf(std::current_exception()));
    } catch (...) {
      // The box itself failed (out of memory); the loop must still go on.
    }
    return false;
  }
}

}  // namespace tk
