#include "runtime/TextReader.h"

namespace rtl {
namespace {
constexpr char ctrlZ = '\x1a';
}

std::string TextReader::ReadLine() {
  std::string text;
  bool textEnded = false;
  while (position_ < bytes_.size()) {
    const char c = bytes_[position_++];
    if (c == '\n') break;
    if (c == '\r' || textEnded) continue;
    if (c == ctrlZ) {
      textEnded = true;
      continue;
    }
    text += c;
  }
  return text;
}

std::string FieldLine(std::string_view text) {
  std::string line(text.substr(0, text.find_first_of("\r\n")));
  std::erase(line, ctrlZ);
  return line;
}

}  // namespace rtl
