// The axiom and the 26 rule bodies compiled into token arrays for the turtle:
// digit runs folded, brackets matched, meaningless bytes dropped. No interpreting.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/RuleTable.h"

namespace engine {

// The one table of what each symbol does. A letter is expanded while depth
// remains; at depth 0 "f" draws a move, "g" moves without drawing and every
// other letter does nothing. "|" draws a move at any depth; a digit run sets
// the count of the next turn; "+" and "-" turn; "[" and "]" open and close a
// group; every other byte means nothing and is dropped.
enum class TokenKind : std::uint8_t { Letter, Bar, Digits, Plus, Minus, Open, Close };
enum class LetterMove : std::uint8_t { None, Draw, Silent };  // of a letter at depth 0

struct Token {
  TokenKind Kind;
  std::uint8_t Letter;  // 0 for a .. 25 for z
  LetterMove Move;      // a letter's move at depth 0
  // Digits: count <- count * A + B (mod 2^32). Open: index of the matching
  // Close within the same text, or the text's end when there is none.
  std::uint32_t A;
  std::uint32_t B;
};

class TokenProgram {
 public:
  static constexpr int AxiomText = 26;

  TokenProgram(const RuleTable& rules, std::string_view axiom);

  // Text 0..25: the body of a..z; AxiomText: the axiom. Offsets into Tokens().
  std::uint32_t Begin(int text) const { return begin_[std::size_t(text)]; }
  std::uint32_t End(int text) const { return begin_[std::size_t(text) + 1]; }
  const std::vector<Token>& Tokens() const { return tokens_; }

 private:
  void Compile(std::string_view text);

  std::vector<Token> tokens_;
  std::vector<std::uint32_t> begin_;  // 28 entries
};

}  // namespace engine
