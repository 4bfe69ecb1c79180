// What each symbol of an axiom or a rule body does: one row per symbol, which
// the rule table and the token program read, and through the tokens every walk.
// Interpreting the symbols is not done here.
#pragma once

#include <array>
#include <cstdint>

namespace engine {

// Letter: expanded while depth remains, and at depth 0 does its move (if
// any). Move: does its move at any depth. Digits: a run sets the count of the
// next turn. Turn: turns by the count (1 when it is 0) times the turn angle.
// Open and Close: a group. A symbol without a row means nothing and is dropped.
enum class TokenKind : std::uint8_t { Letter, Move, Digits, Turn, Open, Close };
// What a Move does, or a Letter at depth 0.
enum class MoveKind : std::uint8_t { None, Draw, Silent };

struct SymbolMeaning {
  bool Meaningful = false;
  TokenKind Kind = TokenKind::Letter;
  MoveKind Move = MoveKind::None;
  bool Plus = false;  // a Turn's direction: clockwise on the canvas
};

namespace symbols {

struct Row {
  char Symbol;
  TokenKind Kind;
  MoveKind Move = MoveKind::None;
  bool Plus = false;
};

// Rows for the symbols that are not plain letters or digits, and for the
// letters that move at depth 0.
inline constexpr Row Rows[] = {
    {'f', TokenKind::Letter, MoveKind::Draw},       // a line at depth 0
    {'g', TokenKind::Letter, MoveKind::Silent},     // a move without a line at depth 0
    {'|', TokenKind::Move, MoveKind::Draw},         // a line at any depth
    {'+', TokenKind::Turn, MoveKind::None, true},   // clockwise
    {'-', TokenKind::Turn, MoveKind::None, false},  // counter-clockwise
    {'[', TokenKind::Open},                         // saves the turtle
    {']', TokenKind::Close},                        // restores it
};

constexpr std::array<SymbolMeaning, 256> Build() {
  std::array<SymbolMeaning, 256> table{};
  for (char c = 'a'; c <= 'z'; ++c) table[std::uint8_t(c)] = {true, TokenKind::Letter, MoveKind::None, false};
  for (char c = '0'; c <= '9'; ++c) table[std::uint8_t(c)] = {true, TokenKind::Digits, MoveKind::None, false};
  for (const Row& r : Rows) table[std::uint8_t(r.Symbol)] = {true, r.Kind, r.Move, r.Plus};
  return table;
}

inline constexpr std::array<SymbolMeaning, 256> Table = Build();

}  // namespace symbols

constexpr const SymbolMeaning& Meaning(char symbol) { return symbols::Table[std::uint8_t(symbol)]; }

}  // namespace engine
