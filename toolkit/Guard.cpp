#include "toolkit/Guard.h"

#include <new>

#include "runtime/Errors.h"

namespace tk {

std::string Guard::MessageOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const rtl::Exception& e) {
    return e.Message();
  } catch (const std::bad_alloc&) {
    return "メモリが不足しています";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "不明なエラーが発生しました";
  }
}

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
