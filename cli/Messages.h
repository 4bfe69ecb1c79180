// The renderer's own texts and how its errors are told: texts in English that
// gettext translates from the catalogue of the user's language, their
// placeholders, quoted values cut and escaped for one line, and an error that
// names what caused it. Finds no errors itself.
#pragma once

#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

// Marks a text for the catalogue where it is defined; it is translated where it is shown.
#define N_(text) text

namespace cli {

inline constexpr const char* TextDomain = "lsystem-render";

// Takes the user's locale for messages and finds the catalogue beside the
// program (../share/locale from its folder), so an installed tree works
// wherever it is unpacked, the build tree included.
void UseMessageCatalogue();

// text in the user's language, or as it is when there is no translation.
std::string Tr(const char* text);

// format translated, with each "%s" replaced by the next argument and "%N$s"
// by the Nth, so a translation may reorder them.
std::string Tr(const char* format, std::initializer_list<std::string_view> arguments);

// value with control bytes escaped (\n, \t, \x01), so that it stays on one line.
std::string Escaped(std::string_view value);
// The same, cut after MaxQuoted characters: what a message quotes of a value.
inline constexpr std::size_t MaxQuoted = 40;
std::string Readable(std::string_view value);
// Readable(value) in single quotes.
std::string Quoted(std::string_view value);

// An error of something the user named: a file, an option, a line of a file.
// The error box text is "<culprit>: <the cause's text>".
class NamedError : public std::exception {
 public:
  NamedError(std::string culprit, std::exception_ptr cause) : culprit_(std::move(culprit)), cause_(std::move(cause)) {}
  const char* what() const noexcept override { return culprit_.c_str(); }
  const std::string& Culprit() const { return culprit_; }
  const std::exception_ptr& Cause() const { return cause_; }

 private:
  std::string culprit_;
  std::exception_ptr cause_;
};

// Runs work; what it throws is thrown again as a NamedError of culprit.
template <typename Work>
auto Naming(const std::string& culprit, Work&& work) {
  try {
    return work();
  } catch (...) {
    throw NamedError(culprit, std::current_exception());
  }
}

// The line the renderer prints for error, without the program's name: the
// culprits, then the message as the window's error box shows it, a quoted
// text cut by Readable.
std::string ErrorLine(const std::exception_ptr& error);

}  // namespace cli
