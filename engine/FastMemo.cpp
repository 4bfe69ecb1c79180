/*
 * Builds the tables that let a letter's expansion be counted, passed over or replayed as a flat
 * list of moves without reading its text again. The constructor fills step lengths and, through
 * Analyse, facts per letter and depth, from depth 1 upwards because each depth sums the one below.
 * Tapes come later, on request: TapeFor answers from its cache or has Build read the body, which
 * asks TapeFor for nested expansions, so inner tapes are stored first. The step, tape and op
 * arrays are reserved once and filled only within that capacity.
 */
#include "engine/FastMemo.h"

namespace engine {

std::array<std::uint64_t, 6> FastMemo::Key(const Engine& e) {
  return {Bits(e.Turtle.X),          Bits(e.Turtle.Y),           Bits(e.Turtle.Heading),
          Bits(e.Turtle.StepLength), Bits(e.Settings.TurnAngle), Bits(e.Settings.StepScale)};
}

FastMemo::FastMemo(const Engine& engine, std::string_view text, std::int32_t depth)
    : text_(text), depth_(depth), program_(engine.Rules, text), turnAngle_(engine.Settings.TurnAngle) {
  // Copies, not views: Matches compares them with the rules of a later pass, which may have
  // changed by then.
  for (int l = 0; l < 26; ++l) bodies_[std::size_t(l)] = std::string(engine.Rules.Lookup(char('a' + l)));
  numbers_ = Key(engine);
  const std::int32_t levels = std::max(depth, 0);
  stepTable_.push_back(engine.Turtle.StepLength);
  for (std::int32_t i = 0; i < levels; ++i) {
    // Each level scales the already rounded length of the level before, so the order of roundings
    // matters: step 10 and scale 0.5 at depth 2 give 10, 5, 2.5.
    const double next = static_cast<double>(static_cast<long double>(stepTable_.back()) * engine.Settings.StepScale);
    if (std::isinf(next)) stepsFinite_ = false;
    stepTable_.push_back(next);
  }
  stepIndex_.resize(stepTable_.size());
  // Reserved up front: walks on other threads read these while one builds.
  steps_.reserve(MaxSteps);
  tapes_.reserve(MaxTapes);
  ops_.reserve(MaxArenaOps);
  packedOps_.reserve(2 * MaxArenaOps);
  steps_.push_back({0, 0, 0, 0});  // the zero step of packed ops that only open or close groups
  // Sized before Analyse runs, since CountTurns reads and writes it; the entries for depth 0 stay
  // zero.
  turns_.assign(26 * std::size_t(levels + 1), 0);
  bool counts = false;
  for (const Token& t : program_.Tokens()) counts = counts || t.Kind == TokenKind::Digits;
  // A count is at most 2^31 in size.
  turnSize_ = std::fabs(static_cast<double>((counts ? 0x1p31L : 1.0L) * turnAngle_));
  Analyse();
}

// Only the values in Key, the text, the depth and the rules count here. Another noise or line
// colour keeps the memo; a false result makes FastTurtle::Run build a new state with empty tables.
bool FastMemo::Matches(const Engine& e, std::string_view text, std::int32_t depth) const {
  if (depth != depth_ || text != text_ || Key(e) != numbers_) return false;
  for (int l = 0; l < 26; ++l)
    if (e.Rules.Lookup(char('a' + l)) != bodies_[std::size_t(l)]) return false;
  return true;
}

void FastMemo::Analyse() {
  const std::int32_t levels = std::max(depth_, 0);
  does_.assign(26 * std::size_t(levels + 1), 0);
  tapeable_.assign(does_.size(), 0);
  tapeById_.resize(does_.size());
  std::vector<double> bound(does_.size(), 0);
  const auto& tokens = program_.Tokens();
  for (std::int32_t d = 1; d <= levels; ++d) {
    for (int l = 0; l < 26; ++l) {
      // The whole body is scanned, even past a "]" that ends its run, so the effect and the bound
      // may be too high but not too low. The exact counts below stop at RunEnd instead.
      bool effect = false, small = true;
      double ops = 0;
      std::size_t nesting = 0, open = 0;
      for (std::uint32_t i = program_.Begin(l); i < program_.End(l); ++i) {
        const Token& t = tokens[i];
        if (t.Expands(d - 1)) {
          const std::size_t child = Slot(t.Letter, d - 1);
          if (does_[child]) {
            effect = true;
            small = small && tapeable_[child];
            // Two own moves, one group and a child bound of 5 give 2 + 2 + 5 = 9.
            ops += bound[child];
          }
          continue;
        }
        if (t.Move != MoveKind::None) {
          effect = true;
          ops += 1;
        }
        if (t.Kind == TokenKind::Turn) effect = true;
        if (t.Kind == TokenKind::Open) {
          ops += 2;
          nesting = std::max(nesting, ++open);
        }
        if (t.Kind == TokenKind::Close && open > 0) --open;
      }
      does_[Slot(l, d)] = effect;
      // Nesting counts this body's own groups only; those inside a child were held to the limit
      // when the child was judged.
      tapeable_[Slot(l, d)] = effect && small && ops <= double(MaxTapeOps) && nesting <= MaxBodyNesting;
      bound[Slot(l, d)] = ops;
    }
  }
  bound_ = std::move(bound);
  // Exact move counts: every token up to the first "]" that closes no group
  // runs once, groups included, whatever the turtle does.
  exactMoves_.assign(does_.size(), 0);
  exactSegments_.assign(does_.size(), 0);
  for (std::int32_t d = 1; d <= levels; ++d)
    for (int l = 0; l < 26; ++l) {
      const std::uint32_t end = program_.RunEnd(l);
      // The order within a slot matters: CountTurns tells turning from moving by the move count
      // stored here.
      exactMoves_[Slot(l, d)] = TextMoves(program_.Begin(l), end, d - 1);
      exactSegments_[Slot(l, d)] = TextCount(program_.Begin(l), end, d - 1, exactSegments_, true);
      CountTurns(l, d, end);
    }
}

std::uint64_t FastMemo::TextCount(std::uint32_t from, std::uint32_t to, std::int32_t depth,
                                  const std::vector<std::uint64_t>& perSlot, bool drawnOnly) const {
  const auto& tokens = program_.Tokens();
  std::uint64_t moves = 0;
  for (std::uint32_t i = from; i < to; ++i) {
    const Token& t = tokens[i];
    if (t.Expands(depth)) moves += perSlot[Slot(t.Letter, depth)];
    else moves += drawnOnly ? t.Move == MoveKind::Draw : t.Move != MoveKind::None;
    // Both the sum so far and any stored count are at most 2^62, so one addition stays below 2^64
    // and cannot wrap before this test.
    if (moves >= Saturated) return Saturated;
  }
  return moves;
}

double FastMemo::TextBound(std::uint32_t from, std::uint32_t to, std::int32_t depth, double limit) const {
  const auto& tokens = program_.Tokens();
  double ops = 0;
  // A longer text is counted over its first 65536 tokens only, which keeps the cost of planning a
  // pass fixed.
  to = std::min(to, from + MaxBoundTokens);
  for (std::uint32_t i = from; i < to && ops < limit; ++i) {
    const Token& t = tokens[i];
    // An expansion that only turns has a bound of 0 but still counts as 1, for the work of
    // visiting it.
    if (t.Expands(depth)) ops += does_[Slot(t.Letter, depth)] ? std::max(bound_[Slot(t.Letter, depth)], 1.0) : 0;
    else ops += t.Move != MoveKind::None;
  }
  return ops;
}

// Steps and tapes are found by heading id, and a new table gives ids out afresh, so all of them
// must go together. Clearing keeps the reserved capacity, which Build checks against; the analysis
// holds for any heading and stays.
void FastMemo::ForgetHeadings() {
  headings_ = HeadingTable();
  for (auto& byId : stepIndex_) byId.clear();
  for (auto& byId : tapeById_) byId.clear();
  steps_.resize(1);  // the zero step stays
  tapes_.clear();
  ops_.clear();
  packedOps_.clear();
  tapeHits_ = 0;
}

std::int32_t FastMemo::StepFor(std::int32_t level, std::int32_t id, bool mayAdd) {
  std::vector<std::int32_t>& byId = stepIndex_[std::size_t(level)];
  if (std::size_t(id) < byId.size() && byId[std::size_t(id)] >= 0) return byId[std::size_t(id)];
  // The limit also keeps every index within the 18 bits of PackedStepMask: the last one is 2^18 -
  // 1.
  if (!mayAdd || steps_.size() >= MaxSteps) return -1;
  if (byId.size() <= std::size_t(id)) byId.resize(headings_.Size(), -1);
  const long double step = stepTable_[std::size_t(level)];
  steps_.push_back({step * headings_.Sin(id), step * headings_.Cos(id), level, id});
  byId[std::size_t(id)] = std::int32_t(steps_.size() - 1);
  return byId[std::size_t(id)];
}

std::int32_t FastMemo::TapeFor(int letter, std::int32_t depth, std::int32_t id, bool mayAdd) {
  const std::size_t slot = Slot(letter, depth);
  // Failed is cached like a tape, so an expansion that could not be recorded is not tried again
  // until the headings are forgotten.
  if (std::size_t(id) < tapeById_[slot].size() && tapeById_[slot][std::size_t(id)] != Unbuilt) {
    if (mayAdd) ++tapeHits_;  // only walks that may add count: one at a time, while others only read
    return tapeById_[slot][std::size_t(id)];
  }
  if (!mayAdd) return Failed;
  const std::int32_t built = Build(letter, depth, id);
  std::vector<std::int32_t>& byId = tapeById_[slot];  // nested builds may have grown it
  if (byId.size() <= std::size_t(id)) byId.resize(std::max(headings_.Size(), std::size_t(id) + 1), Unbuilt);
  byId[std::size_t(id)] = built;
  return built;
}

std::int32_t FastMemo::Build(int letter, std::int32_t depth, std::int32_t id) {
  ThrowIfStopped(Stop);
  // A full arena takes no tape any more: do not record one only to drop it.
  if (ops_.size() + MaxTapeOps > MaxArenaOps || tapes_.size() >= MaxTapes ||
      packedOps_.size() + 2 * MaxTapeOps + 1 > packedOps_.capacity())
    return Failed;
  // Depth 5 overall and a letter at depth 3 give level 3; a letter at full depth gives 1 and one
  // at depth 1 gives depth_, the last entry of stepTable_.
  const std::int32_t level = depth_ - depth + 1;  // of the body
  // The ops of the body: the tapes of its expansions copied in.
  struct Recorder {
    FastMemo& Memo;
    std::int32_t Level;
    std::vector<std::uint32_t> Ops;
    std::uint64_t Moves = 0, Segments = 0;
    std::int32_t Child(int letter, std::int32_t depth, std::int32_t id) {
      const std::int32_t child = Memo.TapeFor(letter, depth, id, true);
      if (child < 0) return Failed;
      const Tape c = Memo.tapes_[std::size_t(child)];
      // Raw ops are copied rather than packed ones, so that Pack can cancel and merge group marks
      // across the border of the child.
      Ops.insert(Ops.end(), Memo.ops_.begin() + c.Offset, Memo.ops_.begin() + c.Offset + c.Length);
      Moves += c.Moves;
      Segments += c.Segments;
      // The exit heading becomes the current one in ReadBody, so the parent goes on from where the
      // child stopped turning.
      return Ops.size() > MaxTapeOps ? Failed : c.ExitId;
    }
    bool Move(bool draw, std::int32_t id) {
      const std::int32_t step = Memo.StepFor(Level, id, true);
      if (step < 0) return false;
      // The low two bits hold the kind, the rest the step: step 5 becomes 20 when drawn and 21
      // when only moved.
      Ops.push_back((draw ? OpDraw : OpMove) | std::uint32_t(step) << 2);
      ++Moves;
      Segments += draw;
      return Ops.size() <= MaxTapeOps;
    }
    bool Open() {
      Ops.push_back(OpPush);
      return Ops.size() <= MaxTapeOps;
    }
    bool Close() {
      Ops.push_back(OpPop);
      return Ops.size() <= MaxTapeOps;
    }
  } recorder{*this, level, {}};
  std::int32_t current = id;
  if (!ReadBody(letter, depth, id, recorder, current)) return Failed;
  const std::vector<std::uint32_t>& ops = recorder.Ops;
  const std::uint64_t moves = recorder.Moves, segments = recorder.Segments;
  // Checked again because nested builds may have filled the arena since the first test. On failure
  // nothing of this body is stored, but the finished inner tapes remain.
  if (ops_.size() + ops.size() > MaxArenaOps || tapes_.size() >= MaxTapes) return Failed;
  if (packedOps_.size() + 2 * ops.size() + 1 > packedOps_.capacity()) return Failed;
  const std::size_t packedStart = packedOps_.size();
  Pack(ops, packedOps_);
  // The offset is the arena's size before the ops are appended, so this must come before the
  // insert below.
  tapes_.push_back({std::uint32_t(ops_.size()), std::uint32_t(ops.size()), std::uint32_t(packedStart),
                    std::uint32_t(packedOps_.size() - packedStart), current, moves, segments});
  ops_.insert(ops_.end(), ops.begin(), ops.end());
  return std::int32_t(tapes_.size() - 1);
}

void FastMemo::CountTurns(int letter, std::int32_t depth, std::uint32_t end) {
  const auto& tokens = program_.Tokens();
  double turns = 0;
  for (std::uint32_t i = program_.Begin(letter); i < end; ++i) {
    const Token& t = tokens[i];
    if (t.Kind == TokenKind::Turn) turns += 1;
    else if (t.Expands(depth - 1)) turns += turns_[Slot(t.Letter, depth - 1)];
  }
  const std::size_t slot = Slot(letter, depth);
  turns_[slot] = turns;
  // Stays nonzero, so ReadBody still follows such an expansion for its change of heading.
  if (does_[slot] && exactMoves_[slot] == 0) does_[slot] = DoesTurnsOnly;
}

// Turns inside closed groups are added too, although the group undoes them, so the sum is an upper
// limit. On false it is incomplete and of no use.
bool FastMemo::QuietToScopeEnd(std::uint32_t from, std::uint32_t to, std::int32_t depth, double& turns) const {
  const auto& tokens = program_.Tokens();
  std::size_t open = 0;
  for (std::uint32_t i = from; i < to; ++i) {
    const Token& t = tokens[i];
    if (t.Expands(depth)) {
      if (exactMoves_[Slot(t.Letter, depth)] != 0) return false;
      turns += turns_[Slot(t.Letter, depth)];
      continue;
    }
    if (t.Move != MoveKind::None) return false;
    if (t.Kind == TokenKind::Turn) turns += 1;
    if (t.Kind == TokenKind::Open) ++open;
    // With no group open this "]" ends the scope, and a move after it does not count. Otherwise it
    // closes one inner group.
    if (t.Kind == TokenKind::Close && open-- == 0) return true;
  }
  return true;
}

// Looks outward from the innermost frame, adding up the turns still to come. A sum that is
// infinite or not a number fails the comparison below, so the expansion is then walked.
bool FastMemo::LeadsNowhere(const FrameStack& frames, int letter, std::int32_t depth, double heading) const {
  double turns = turns_[Slot(letter, depth)];
  for (std::size_t i = frames.size(); i-- > 0;) {
    const Frame& f = frames[i];
    if (!QuietToScopeEnd(f.Base + f.Pos, f.Base + f.End, f.Depth, turns)) return false;
    // The end of a group restores the turtle, so turns passed over inside it cannot reach the
    // frames further out.
    if (f.Group) break;
  }
  // Far below the overflow, whatever the roundings of the turns on the way.
  if (!(std::fabs(heading) + turns * turnSize_ < 0x1p1020)) return false;
  TurnsLeftOut.store(true, std::memory_order_relaxed);
  return true;
}

// Marks waiting for the next move are kept as pops followed by pushes, the order in which a packed
// op applies them. Each count has two bits, so larger ones spill into extra ops with the zero
// step. Five pops before drawn step 7 give one op with 3 pops, then step 7 with 2.
void Pack(const std::vector<std::uint32_t>& raw, std::vector<std::uint32_t>& packed) {
  std::uint32_t pops = 0, pushes = 0;
  auto emit = [&](std::uint32_t step, bool draw) {
    while (pops > 3) {
      packed.push_back(3u << PackedPopShift);
      pops -= 3;
    }
    while (pushes > 3) {
      // Remaining pops go out with the first three pushes, since they must happen before any push.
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
      case OpMove: emit(op >> 2, (op & 3) == OpDraw); break;
      case OpPush: ++pushes; break;
      case OpPop:
        // A move resets pushes to 0, so a push still waiting here has had no move since and
        // cancels out.
        if (pushes > 0) --pushes;  // a group without moves changes nothing
        else ++pops;
        break;
    }
  }
  // Marks after the last move need a carrier too, or the stack would end at another height than
  // the raw ops leave it.
  if (pops > 0 || pushes > 0) emit(0, false);
}

}  // namespace engine
