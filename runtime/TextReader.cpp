#include "runtime/TextReader.h"

namespace rtl {

std::string TextReader::ReadLine() {
  static constexpr char ctrlZ = '\x1a';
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

}  // namespace rtl
