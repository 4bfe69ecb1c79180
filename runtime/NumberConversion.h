// Text to number conversion with the program's error messages and the locale's
// decimal separator, and the locale-free shortest text of a double; no other formatting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/Errors.h"

namespace rtl {

// Optional spaces around, optional sign, digits with at most one decimal
// separator, optional exponent. Converted in extended precision, then stored as
// a double: EConvertError "'<text>' は浮動小数点数ではありません" for bad text,
// EOverflow when the value does not fit a double. Messages quote the text as
// rtl::TextForMessage shows it, up to MaxQuotedBytes of it.
double StrToFloat(std::string_view text);

// Optional leading spaces, optional sign, decimal digits or one to eight
// hexadecimal digits after "$", "x" or "0x". EConvertError "'<text>' は整数ではありません" otherwise.
std::int32_t StrToInt(std::string_view text);

// The error StrToInt throws for text.
EConvertError NotAnInteger(std::string_view text);

// A message quotes a text of more than MaxQuotedBytes bytes by its first
// MaxQuotedBytes (up to a whole character) and "…": a line of gigabytes from
// a file must not be held a second time, nor shown, to say it is no number.
inline constexpr std::size_t MaxQuotedBytes = std::size_t(1) << 20;

// From this call on, StrToFloat also takes "." as the decimal separator in a
// locale whose own separator differs; still at most one separator per text, so
// "1.5" and "1,5" are both 1.5 under a decimal comma and "1.000,5" is refused.
// For the renderer, whose scripts and shipped files must not depend on the
// locale; the window never calls it and follows the locale alone.
void AcceptDecimalPointInEveryLocale();

// The shortest text that reads back as value, with "." in every locale.
std::string ShortestText(double value);

// The decimal separator of the C library's LC_NUMERIC locale.
char DecimalSeparator();
// Called when the user's locale settings change; the separator is read afresh.
void RefreshLocaleSettings();

}  // namespace rtl
