// Hands out the bytes of one fuzz input as the values a target needs. Past the
// end every value is zero and every text empty, so any input is usable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : bytes_(reinterpret_cast<const char*>(data), size) {}

  bool Empty() const { return bytes_.empty(); }

  std::uint8_t Byte() {
    if (bytes_.empty()) return 0;
    const auto value = static_cast<std::uint8_t>(bytes_.front());
    bytes_.remove_prefix(1);
    return value;
  }

  // A value from the next sizeof(T) bytes (fewer at the end), little end first.
  template <typename T>
  T Raw() {
    unsigned char buffer[sizeof(T)] = {};
    const std::size_t count = bytes_.size() < sizeof(T) ? bytes_.size() : sizeof(T);
    std::memcpy(buffer, bytes_.data(), count);
    bytes_.remove_prefix(count);
    T value;
    std::memcpy(&value, buffer, sizeof(T));
    return value;
  }

  // A number in [low, high] from one byte or more, as the range needs.
  std::int64_t InRange(std::int64_t low, std::int64_t high) {
    const auto span = static_cast<std::uint64_t>(high - low);
    std::uint64_t value = 0;
    for (std::uint64_t reach = 0; reach < span && !bytes_.empty(); reach = reach << 8 | 0xFF) {
      value = value << 8 | Byte();
    }
    return low + static_cast<std::int64_t>(span == UINT64_MAX ? value : value % (span + 1));
  }

  // The text up to the next separator (which is consumed), or the rest.
  std::string_view Until(char separator) {
    const auto end = bytes_.find(separator);
    const std::string_view text = bytes_.substr(0, end);
    bytes_.remove_prefix(end == std::string_view::npos ? bytes_.size() : end + 1);
    return text;
  }

  std::string_view Rest() {
    const std::string_view rest = bytes_;
    bytes_ = {};
    return rest;
  }

 private:
  std::string_view bytes_;
};
