#include "runtime/NumberConversion.h"

#include <atomic>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

#include "runtime/Errors.h"
#include "runtime/TextEncoding.h"

namespace rtl {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The C locale for strtold_l, made once; the text is rewritten with '.' first.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return c;
}

std::atomic<bool> pointInEveryLocale{false};

// A field's bytes may be CP932; the message is shown as UTF-8. Valid UTF-8 is
// quoted without a copy of its own, and only MaxQuotedBytes of it.
EConvertError NotA(std::string_view text, std::string_view what) {
  const std::string rest = " は" + std::string(what) + "ではありません";
  const bool utf8 = IsValidUtf8(text);
  if (text.size() <= MaxQuotedBytes)
    return EConvertError(utf8 ? std::string(text) : DecodeText(text, TextEncoding::Cp932), rest);
  std::size_t size = MaxQuotedBytes;
  // A cut UTF-8 text ends before the character the cut falls in.
  while (utf8 && size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  const std::string_view head = text.substr(0, size);
  return EConvertError((utf8 ? std::string(head) : DecodeText(head, TextEncoding::Cp932)) + "…", rest);
}

EConvertError NotAFloat(std::string_view text) { return NotA(text, "浮動小数点数"); }

}  // namespace

EConvertError NotAnInteger(std::string_view text) { return NotA(text, "整数"); }

char DecimalSeparator() {
  const lconv* conv = std::localeconv();
  return conv && conv->decimal_point && conv->decimal_point[0] ? conv->decimal_point[0] : '.';
}

std::string ShortestText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

void AcceptDecimalPointInEveryLocale() { pointInEveryLocale.store(true, std::memory_order_relaxed); }

void RefreshLocaleSettings() {
  // DecimalSeparator() reads the locale each time, so nothing is cached here.
}

double StrToFloat(std::string_view text) {
  const char separator = DecimalSeparator();
  const bool pointToo = pointInEveryLocale.load(std::memory_order_relaxed);
  std::size_t i = 0, end = text.size();
  while (i < end && text[i] == ' ') ++i;
  while (end > i && text[end - 1] == ' ') --end;
  std::string plain;  // the number in C syntax
  if (i < end && (text[i] == '+' || text[i] == '-')) plain += text[i++];
  bool digits = false, point = false;
  for (; i < end; ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      plain += c;
      digits = true;
    } else if ((c == separator || (pointToo && c == '.')) && !point) {
      plain += '.';
      point = true;
    } else {
      break;
    }
  }
  if (!digits) throw NotAFloat(text);
  if (i < end && (text[i] == 'e' || text[i] == 'E')) {
    plain += 'e';
    ++i;
    if (i < end && (text[i] == '+' || text[i] == '-')) plain += text[i++];
    bool exponentDigits = false;
    for (; i < end && IsDigit(text[i]); ++i) {
      plain += text[i];
      exponentDigits = true;
    }
    if (!exponentDigits) throw NotAFloat(text);
  }
  if (i != end) throw NotAFloat(text);
  const long double value = strtold_l(plain.c_str(), nullptr, CLocale());
  // Beyond the extended range the text is no number of the platform at all.
  if (std::isinf(value)) throw NotAFloat(text);
  const double stored = static_cast<double>(value);
  if (std::isinf(stored)) throw EOverflow();
  return stored;
}

std::int32_t StrToInt(std::string_view text) {
  auto fail = [&]() { return NotAnInteger(text); };
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= text.size()) throw fail();
  // One to eight hexadecimal digits, leading zeros included.
  if (hex && text.size() - i > 8) throw fail();
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (IsDigit(c)) digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else throw fail();
    value = value * (hex ? 16 : 10) + std::uint64_t(digit);
    if (value > 0xFFFFFFFFull) throw fail();
  }
  if (hex) {
    // Hexadecimal covers the 32 bits: $FFFFFFFF is -1.
    const std::uint32_t bits = negative ? 0u - std::uint32_t(value) : std::uint32_t(value);
    return static_cast<std::int32_t>(bits);
  }
  if (negative) {
    if (value > 0x80000000ull) throw fail();
    return static_cast<std::int32_t>(0u - std::uint32_t(value));
  }
  if (value > 0x7FFFFFFFull) throw fail();
  return static_cast<std::int32_t>(value);
}

}  // namespace rtl
