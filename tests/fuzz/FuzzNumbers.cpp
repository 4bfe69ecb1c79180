// Fuzz target: text to floating point and text to integer. Every text either
// converts to the value the grammar gives it, bit for bit, or fails with the
// exact message.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/Errors.h"
#include "runtime/NumberConversion.h"
#include "runtime/TextEncoding.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/NumberGrammar.h"

namespace {

void CheckFloat(std::string_view text) {
  const char separator = rtl::DecimalSeparator();
  const bool valid = grammar::ConvertsInExtended(text, separator);
  // Stored as a double: the extended value rounded once more.
  const double expected = valid ? static_cast<double>(grammar::ExtendedValue(text, separator)) : 0;
  try {
    const double value = rtl::StrToFloat(text);
    FUZZ_CHECK(valid, "StrToFloat accepted a text that is no number");
    FUZZ_CHECK(std::memcmp(&value, &expected, sizeof value) == 0, "StrToFloat gave another value");
  } catch (const rtl::EOverflow& error) {
    FUZZ_CHECK(valid, "StrToFloat overflowed on a text that is no number");
    FUZZ_CHECK(std::isinf(expected), "StrToFloat overflowed on a double");
    FUZZ_CHECK(error.Message() == "浮動小数点数のオーバーフロー", "overflow message");
  } catch (const rtl::EConvertError& error) {
    FUZZ_CHECK(!valid, "StrToFloat refused a number");
    FUZZ_CHECK(error.Message() == "'" + rtl::TextForMessage(text) + "' は浮動小数点数ではありません",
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
    FUZZ_CHECK(error.Message() == "'" + rtl::TextForMessage(text) + "' は整数ではありません", "StrToInt message");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckFloat(text);
  CheckInteger(text);
  return 0;
}
