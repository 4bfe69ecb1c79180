#include "engine/FastMemo.h"

namespace engine {

void FastMemo::CountTurns(int letter, std::int32_t depth, std::uint32_t end) {
  const auto& tokens = Program.Tokens();
  double turns = 0;
  for (std::uint32_t i = Program.Begin(letter); i < end; ++i) {
    const Token& t = tokens[i];
    if (t.Kind == TokenKind::Plus || t.Kind == TokenKind::Minus) turns += 1;
    else if (t.Kind == TokenKind::Letter && depth > 1) turns += Turns[Slot(t.Letter, depth - 1)];
  }
  const std::size_t slot = Slot(letter, depth);
  Turns[slot] = turns;
  if (Effect[slot] && ExactMoves[slot] == 0) Effect[slot] = EffectTurnsOnly;
}

bool FastMemo::QuietToScopeEnd(std::uint32_t from, std::uint32_t to, std::int32_t depth, double& turns) const {
  const auto& tokens = Program.Tokens();
  std::size_t open = 0;
  for (std::uint32_t i = from; i < to; ++i) {
    const Token& t = tokens[i];
    switch (t.Kind) {
      case TokenKind::Letter:
        if (depth == 0) {
          if (t.Letter == 'f' - 'a' || t.Letter == 'g' - 'a') return false;
        } else {
          if (ExactMoves[Slot(t.Letter, depth)] != 0) return false;
          turns += Turns[Slot(t.Letter, depth)];
        }
        break;
      case TokenKind::Bar:
        return false;
      case TokenKind::Plus:
      case TokenKind::Minus:
        turns += 1;
        break;
      case TokenKind::Open:
        ++open;
        break;
      case TokenKind::Close:
        if (open == 0) return true;
        --open;
        break;
      case TokenKind::Digits:
        break;
    }
  }
  return true;
}

bool FastMemo::LeadsNowhere(const FrameStack& frames, int letter, std::int32_t depth, double heading) const {
  double turns = Turns[Slot(letter, depth)];
  for (std::size_t i = frames.size(); i-- > 0;) {
    const Frame& f = frames[i];
    if (!QuietToScopeEnd(f.Base + f.Pos, f.Base + f.End, f.Depth, turns)) return false;
    if (f.Group) break;
  }
  // Far below the overflow, whatever the roundings of the turns on the way.
  if (!(std::fabs(heading) + turns * TurnSize < 0x1p1020)) return false;
  TurnsLeftOut.store(true, std::memory_order_relaxed);
  return true;
}

void Pack(const std::vector<std::uint32_t>& raw, std::vector<std::uint32_t>& packed) {
  std::uint32_t pops = 0, pushes = 0;
  auto emit = [&](std::uint32_t step, bool draw) {
    while (pops > 3) {
      packed.push_back(3u << PackedPopShift);
      pops -= 3;
    }
    while (pushes > 3) {
      packed.push_back(pops << PackedPopShift | 3u << PackedPushShift);
      pops = 0;
      pushes -= 3;
    }
    packed.push_back(step | (draw ? PackedDraw : 0) | pops << PackedPopShift | pushes << PackedPushShift);
    pops = pushes = 0;
  };
  for (const std::uint32_t op : raw) {
    switch (op & 3) {
      case OpDraw:
      case OpMove:
        emit(op >> 2, (op & 3) == OpDraw);
        break;
      case OpPush:
        ++pushes;
        break;
      case OpPop:
        if (pushes > 0) --pushes;  // a group without moves changes nothing
        else ++pops;
        break;
    }
  }
  if (pops > 0 || pushes > 0) emit(0, false);
}

}  // namespace engine
