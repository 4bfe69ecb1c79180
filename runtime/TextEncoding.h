// Brings texts read from files to UTF-8: UTF-8 stays as it is, anything else
// is taken as Shift-JIS (CP932), the code page of the original platform.
#pragma once

#include <string>
#include <string_view>

namespace rtl {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// CP932 to UTF-8 through iconv; a byte that is no CP932 becomes U+FFFD.
std::string Cp932ToUtf8(std::string_view bytes);

// bytes when they are valid UTF-8, otherwise their CP932 decoding.
std::string TextToUtf8(std::string_view bytes);

}  // namespace rtl
