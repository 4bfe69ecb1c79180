// The two encodings a text of the program can be in: UTF-8, and Shift-JIS
// (CP932), in which Japanese editors write their files. Decodes for display and
// encodes edited text; the bytes themselves are kept by the caller.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rtl {

enum class TextEncoding { Utf8, Cp932 };

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// UTF-8 when every line is valid UTF-8, otherwise CP932: one encoding for
// all lines of a file, since a CP932 line can happen to be valid UTF-8.
TextEncoding EncodingOfLines(std::span<const std::string> lines);

// bytes as UTF-8 text for display; a byte that does not decode in encoding
// becomes U+FFFD.
std::string DecodeText(std::string_view bytes, TextEncoding encoding);

// bytes of unknown encoding as a message quotes them: as they are when they
// are valid UTF-8, otherwise decoded from CP932.
std::string TextForMessage(std::string_view bytes);

// UTF-8 text in encoding; nullopt when a character has no form there.
std::optional<std::string> EncodeText(std::string_view utf8, TextEncoding encoding);

}  // namespace rtl
