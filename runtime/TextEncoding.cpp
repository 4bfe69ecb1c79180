/*
 * Checks, decodes and encodes text as UTF-8 or CP932. Utf8SequenceLength is the one judge of
 * UTF-8: IsValidUtf8 and DecodeUtf8 both step through the bytes by its result, and the choice of
 * encoding rests on it. CP932 goes through iconv, wrapped in Converter, whose onError callback
 * sets the policy: decoding marks a bad byte and goes on, encoding gives up.
 */
#include "runtime/TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iconv.h>

namespace rtl {
namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// Owns one iconv conversion descriptor.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
  ~Converter() {
    if (IsOpen()) ::iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // iconv_open reports failure as -1 cast to its handle type, not as null, so a null test would
  // miss it.
  bool IsOpen() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of bytes; at a byte that does not convert, calls onError
  // and goes on after it unless onError returns false.
  template <class OnError>
  bool Convert(std::string_view bytes, std::string& result, OnError onError) const {
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buffer[1024];
    // Each pass converts at most one buffer. E2BIG only means that the buffer is full: iconv has
    // moved in and inLeft forward, and the next pass goes on from there.
    while (inLeft > 0) {
      char* out = buffer;
      std::size_t outLeft = sizeof buffer;
      const std::size_t done = ::iconv(cd_, &in, &inLeft, &out, &outLeft);
      result.append(buffer, static_cast<std::size_t>(out - buffer));
      if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
        // EILSEQ or a sequence cut off at the end.
        if (!onError()) return false;
        // iconv stops with in at the start of the bad sequence, so this drops one byte and what
        // follows it is tried again.
        ++in;
        --inLeft;
        ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    return true;
  }

 private:
  iconv_t cd_;
};

// Length of the UTF-8 sequence at bytes[i], or 0 when it is not valid there.
std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t i) {
  const auto lead = static_cast<std::uint8_t>(bytes[i]);
  std::size_t length;
  std::uint32_t minimum, code;
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, minimum = 0x80, code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, minimum = 0x800, code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, minimum = 0x10000, code = lead & 0x07;
  } else {
    return 0;
  }
  if (bytes.size() - i < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<std::uint8_t>(bytes[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E6 97 A5 goes 0x06, 0x197, 0x65E5.
    code = code << 6 | (next & 0x3F);
  }
  // C0 80 gives 0, below the minimum of 0x80 and so overlong; ED A0 80 gives the surrogate 0xD800.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

std::string DecodeUtf8(std::string_view bytes) {
  std::string result;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = Utf8SequenceLength(bytes, i);
    if (length == 0) {
      result += replacementCharacter;
      // Only one byte is skipped, so E6 97 cut off at the end gives two marks.
      ++i;
    } else {
      result.append(bytes.substr(i, length));
      i += length;
    }
  }
  return result;
}

std::string DecodeCp932(std::string_view bytes) {
  std::string result;
  const Converter converter("UTF-8", "CP932");
  if (converter.IsOpen()) {
    converter.Convert(bytes, result, [&result] {
      result += replacementCharacter;
      return true;
    });
    return result;
  }
  // No converter on this system: keep ASCII, mark the rest.
  for (const char c : bytes) {
    // A two-byte character may end in an ASCII byte, which stays: 83 5D becomes a mark and ].
    if (static_cast<std::uint8_t>(c) < 0x80) result += c;
    else result += replacementCharacter;
  }
  return result;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = Utf8SequenceLength(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

TextEncoding EncodingOfLines(std::span<const std::string> lines) {
  // An empty span counts as UTF-8.
  const bool utf8 = std::all_of(lines.begin(), lines.end(), [](const std::string& line) { return IsValidUtf8(line); });
  return utf8 ? TextEncoding::Utf8 : TextEncoding::Cp932;
}

std::string DecodeText(std::string_view bytes, TextEncoding encoding) {
  return encoding == TextEncoding::Utf8 ? DecodeUtf8(bytes) : DecodeCp932(bytes);
}

std::string TextForMessage(std::string_view bytes) {
  return IsValidUtf8(bytes) ? std::string(bytes) : DecodeCp932(bytes);
}

std::optional<std::string> EncodeText(std::string_view utf8, TextEncoding encoding) {
  if (encoding == TextEncoding::Utf8) return std::string(utf8);
  const Converter converter("CP932", "UTF-8");
  std::string result;
  // The callback stops at the first character that does not convert, and the partial result is
  // dropped.
  if (!converter.IsOpen() || !converter.Convert(utf8, result, [] { return false; })) return std::nullopt;
  return result;
}

}  // namespace rtl
