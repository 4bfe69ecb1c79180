/*
 * Builds the quoted text of conversion errors and takes it apart again, turns a caught error into
 * a message, and shapes the text and title of the error box. A conversion error stores one string
 * plus the length of its quoted part, so both parts are views cut from that string and last only
 * as long as the error object.
 */
#include "runtime/Errors.h"

#include <new>

namespace rtl {

namespace {
std::string QuotedMessage(std::string_view shown, std::string_view rest) {
  std::string message;
  message.reserve(shown.size() + rest.size() + 2);
  message.append("'").append(shown).append("'").append(rest);
  return message;
}
}  // namespace

EConvertError::EConvertError(std::string_view shown, std::string_view rest)
    : Exception(QuotedMessage(shown, rest)), quotedSize_(shown.size()) {}

std::string_view EConvertError::Quoted() const noexcept {
  if (quotedSize_ == std::string::npos) return {};
  // Skips the opening quote: for shown "1x" and rest " bad" the message is "'1x' bad", the size 2,
  // and Rest() starts at 2 + 2 = 4.
  return std::string_view(Message()).substr(1, quotedSize_);
}

std::string_view EConvertError::Rest() const noexcept {
  if (quotedSize_ == std::string::npos) return Message();
  return std::string_view(Message()).substr(quotedSize_ + 2);
}

// error must not be null. Exception and bad_alloc are caught before std::exception, their base,
// which would otherwise take both.
std::string MessageOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::bad_alloc&) {
    return "メモリが不足しています";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "不明なエラーが発生しました";
  }
}

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  if (text.empty()) return text;
  // The first byte of the last character: step back over UTF-8 continuation bytes.
  std::size_t last = text.size() - 1;
  while (last > 0 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80) --last;
  // Compared unsigned, since lead bytes of multi-byte characters would be negative as signed char;
  // "!" (0x21) gets no stop.
  if (static_cast<unsigned char>(text[last]) > static_cast<unsigned char>('.')) text += '.';
  return text;
}

std::string ApplicationTitle(std::string_view executablePath) {
  const std::size_t slash = executablePath.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? executablePath : executablePath.substr(slash + 1);
  // "/opt/MyTool.x.bin" gives "MyTool", then "Mytool"; without a dot the whole name stays.
  name = name.substr(0, name.find('.'));
  std::string title(name);
  for (std::size_t i = 1; i < title.size(); ++i)
    if (title[i] >= 'A' && title[i] <= 'Z') title[i] = char(title[i] - 'A' + 'a');
  return title;
}

}  // namespace rtl
