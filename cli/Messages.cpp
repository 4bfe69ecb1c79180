#include "cli/Messages.h"

#include <clocale>
#include <cstdio>
#include <libintl.h>
#include <unistd.h>

#include "runtime/Errors.h"

namespace cli {

namespace {

// The catalogue folder: LSYS_LOCALE_FROM_BIN from the program's own folder,
// else the configured LSYS_LOCALEDIR.
std::string LocaleFolder() {
  std::string path(4096, '\0');
  const ssize_t size = ::readlink("/proc/self/exe", path.data(), path.size());
  if (size <= 0 || std::size_t(size) >= path.size()) return LSYS_LOCALEDIR;
  path.resize(std::size_t(size));
  return path.substr(0, path.rfind('/') + 1) + LSYS_LOCALE_FROM_BIN;
}

bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

}  // namespace

void UseMessageCatalogue() {
  std::setlocale(LC_MESSAGES, "");
  // The system's messages (strerror) come in the locale's own characters.
  std::setlocale(LC_CTYPE, "");
  ::bindtextdomain(TextDomain, LocaleFolder().c_str());
  // Everything the renderer prints is UTF-8, the Draw's messages included.
  ::bind_textdomain_codeset(TextDomain, "UTF-8");
}

std::string Tr(const char* text) { return ::dgettext(TextDomain, text); }

std::string Tr(const char* format, std::initializer_list<std::string_view> arguments) {
  const std::string_view translated = ::dgettext(TextDomain, format);
  std::string text;
  std::size_t next = 0;
  for (std::size_t i = 0; i < translated.size(); ++i) {
    if (translated[i] != '%' || i + 1 == translated.size()) {
      text += translated[i];
      continue;
    }
    std::size_t index = next++, end = i + 1;
    if (translated[end] >= '1' && translated[end] <= '9' && translated.substr(end + 1, 2) == "$s") {
      index = std::size_t(translated[end] - '1');
      end += 2;
    }
    if (translated[end] == 's' && index < arguments.size()) text += arguments.begin()[index];
    else if (translated[end] == '%') text += '%';
    else text.append(translated.substr(i, end - i + 1));
    i = end;
  }
  return text;
}

namespace {

// The character at the start of value (a UTF-8 sequence, or one byte) and
// how it is shown: as it is, or escaped when it is a control byte.
std::string_view ShownCharacter(std::string_view value, std::string& shown) {
  std::size_t size = 1;
  while (size < value.size() && !StartsCharacter(value[size])) ++size;
  const auto byte = static_cast<unsigned char>(value[0]);
  if (byte >= 0x20 && byte != 0x7F) {
    shown.assign(value.substr(0, size));
  } else if (byte == '\n' || byte == '\t' || byte == '\r') {
    shown = byte == '\n' ? "\\n" : byte == '\t' ? "\\t" : "\\r";
  } else {
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02X", byte);
    shown = escape;
  }
  return value.substr(size);
}

// value shown, up to width characters when width is given; an escape counts
// by its length.
std::string Shown(std::string_view value, std::size_t width) {
  std::string text, character;
  for (std::size_t used = 0; !value.empty();) {
    value = ShownCharacter(value, character);
    used += character.starts_with('\\') ? character.size() : 1;
    if (used > width) return text + "...";
    text += character;
  }
  return text;
}

}  // namespace

std::string Escaped(std::string_view value) { return Shown(value, std::string::npos); }

std::string Readable(std::string_view value) { return Shown(value, MaxQuoted); }

std::string Quoted(std::string_view value) {
  std::string text = "'";
  text.append(Readable(value)).append("'");
  return text;
}

std::string ErrorLine(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const NamedError& named) {
    return Escaped(named.Culprit()) + ": " + ErrorLine(named.Cause());
  } catch (const rtl::EConvertError& convert) {
    if (convert.Quoted().empty() && convert.Rest() == convert.Message()) return rtl::ErrorBoxText(convert.Message());
    return rtl::ErrorBoxText(Quoted(convert.Quoted()) + std::string(convert.Rest()));
  } catch (...) {
    return rtl::ErrorBoxText(rtl::MessageOf(error));
  }
}

}  // namespace cli
