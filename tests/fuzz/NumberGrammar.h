// The number syntax of the number fields and of the depth line, written from
// the grammar alone, as an oracle for the conversions. Parses; converts only
// integers.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace grammar {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

inline int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Spaces around, a sign, digits with at most one separator (at least one
// digit), and an exponent "E" or "e" with its own sign and at least one digit.
inline bool IsFloatText(std::string_view text, char separator) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  bool separatorSeen = false;
  for (; i < n; ++i) {
    if (IsDigit(text[i])) {
      ++digits;
    } else if (text[i] == separator && !separatorSeen) {
      separatorSeen = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponentDigits = 0;
    while (i < n && IsDigit(text[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  while (i < n && text[i] == ' ') ++i;
  return i == n;
}

// The value of a text IsFloatText accepts, correctly rounded to extended
// precision by the C library (in the C locale): infinite beyond the extended
// range, where the text is no number at all.
inline long double ExtendedValue(std::string_view text, char separator) {
  std::string plain;
  for (const char c : text) {
    if (c == ' ') continue;
    plain += c == separator ? '.' : c;
  }
  return std::strtold(plain.c_str(), nullptr);
}

// A number field converts: the syntax holds and the value fits the extended range.
inline bool ConvertsInExtended(std::string_view text, char separator) {
  return IsFloatText(text, separator) && !std::isinf(ExtendedValue(text, separator));
}

// Leading spaces, a sign, then decimal digits within the signed 32-bit range
// or one to eight hexadecimal digits (after any leading zeros) after "$",
// "x", "X", "0x" or "0X";
// nothing after the digits. Hexadecimal digits give the 32-bit pattern.
inline std::optional<std::int32_t> IntegerValue(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::size_t prefix = 0;
  if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    prefix = 1;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    prefix = 2;
  }
  if (prefix > 0) {
    i += prefix;
    if (i == n) return std::nullopt;
    // One to eight digits, leading zeros included: "$000000001" is no integer.
    if (n - i > 8) return std::nullopt;
    std::uint32_t value = 0;
    for (; i < n; ++i) {
      const int digit = HexValue(text[i]);
      if (digit < 0) return std::nullopt;
      value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
  }
  if (i == n) return std::nullopt;
  std::int64_t value = 0;
  for (; i < n; ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
    value = value * 10 + (text[i] - '0');
    if (value > std::int64_t{1} << 31) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace grammar
