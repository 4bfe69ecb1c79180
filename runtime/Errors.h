// The error types of the program, each carrying the text the user sees, and the
// two rules of the error box (full stop, title). Showing the box is not done here.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace rtl {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

class EMathError : public Exception {
 public:
  using Exception::Exception;
};

class EZeroDivide : public EMathError {
 public:
  EZeroDivide() : EMathError("0 による浮動小数点数除算") {}
  using EMathError::EMathError;
};

class EOverflow : public EMathError {
 public:
  EOverflow() : EMathError("浮動小数点数のオーバーフロー") {}
  using EMathError::EMathError;
};

class EInvalidOp : public EMathError {
 public:
  EInvalidOp() : EMathError("不正な浮動小数点数演算命令") {}
  using EMathError::EMathError;
};

class EConvertError : public Exception {
 public:
  using Exception::Exception;
  // A text that is no number: the message "'<shown>'<rest>".
  EConvertError(std::string_view shown, std::string_view rest);
  // The text between the quotes, and what follows them; without a quoted
  // text, Quoted() is empty and Rest() the whole message.
  std::string_view Quoted() const noexcept;
  std::string_view Rest() const noexcept;

 private:
  std::size_t quotedSize_ = std::string::npos;
};

// The silent error: a command stopped on the user's request. It ends the
// command like any error, but no box shows it.
class EAbort : public Exception {
 public:
  EAbort() : Exception("") {}
};

// The message of any caught error: an Exception's own, "メモリが不足しています"
// when memory ran out, what() of other standard errors, and a fixed text else.
std::string MessageOf(const std::exception_ptr& error);

// The error box text: the message, with "." added when it is not empty and
// the first byte of its last character is greater than '.'.
std::string ErrorBoxText(std::string_view message);

// The title of the error box: the executable's file name without directory and
// without everything from its first '.', every character after the first lower-cased.
std::string ApplicationTitle(std::string_view executablePath);

}  // namespace rtl
