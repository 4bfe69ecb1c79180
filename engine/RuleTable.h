// The 26 rule bodies of the letters a to z and the parsing of one rule line.
// Interpreting the bodies is not done here.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace engine {

// Only A to Z change; every other byte stays.
std::string LowerCaseAscii(std::string_view text);

class RuleTable {
 public:
  // Every letter maps to itself.
  void Reset();
  // "x=body" (any second character) sets the body of x; other lines change nothing.
  void ApplyRuleLine(std::string_view line);
  // The body of a small letter a to z.
  std::string_view Lookup(char letter) const { return bodies_[std::size_t(letter - 'a')]; }

 private:
  std::array<std::string, 26> bodies_;  // empty at start
};

}  // namespace engine
