// Fuzz target: text to floating point and text to integer. Every text either
// converts to the value the grammar gives it or fails with the exact message.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/Errors.h"
#include "runtime/NumberConversion.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/NumberGrammar.h"

namespace {

// The value of a text the grammar accepts: correctly rounded to extended
// precision by the C library, then stored as a double.
double ReferenceValue(std::string_view text, char separator) {
  std::string plain;
  for (const char c : text) {
    if (c == ' ') continue;
    plain += c == separator ? '.' : c;
  }
  return static_cast<double>(std::strtold(plain.c_str(), nullptr));
}

void CheckFloat(std::string_view text) {
  const char separator = rtl::DecimalSeparator();
  const bool valid = grammar::IsFloatText(text, separator);
  try {
    const double value = rtl::StrToFloat(text);
    FUZZ_CHECK(valid, "StrToFloat accepted a text outside the syntax");
    const double expected = ReferenceValue(text, separator);
    FUZZ_CHECK(value == expected || (value == 0 && expected == 0), "StrToFloat gave another value");
  } catch (const rtl::EOverflow& error) {
    FUZZ_CHECK(valid, "StrToFloat overflowed on a text outside the syntax");
    FUZZ_CHECK(std::isinf(ReferenceValue(text, separator)), "StrToFloat overflowed on a double");
    FUZZ_CHECK(error.Message() == "浮動小数点数のオーバーフロー", "overflow message");
  } catch (const rtl::EConvertError& error) {
    FUZZ_CHECK(!valid, "StrToFloat refused a number");
    FUZZ_CHECK(error.Message() == "'" + std::string(text) + "' は浮動小数点数ではありません",
               "StrToFloat message");
  }
}

void CheckInteger(std::string_view text) {
  const auto expected = grammar::IntegerValue(text);
  try {
    const std::int32_t value = rtl::StrToInt(text);
    FUZZ_CHECK(expected.has_value(), "StrToInt accepted a text outside the syntax");
    FUZZ_CHECK(value == *expected, "StrToInt gave another value");
  } catch (const rtl::EConvertError& error) {
    FUZZ_CHECK(!expected.has_value(), "StrToInt refused an integer");
    FUZZ_CHECK(error.Message() == "'" + std::string(text) + "' は整数ではありません", "StrToInt message");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckFloat(text);
  CheckInteger(text);
  return 0;
}
