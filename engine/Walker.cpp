/*
 * Interprets compiled tokens on an explicit stack of frames instead of by recursion. Calls and
 * groups push a frame, and Return pops it and puts back the state it saved. A move gets its target
 * from Displace, then Draw extends the box or sets pixels, and only then does the turtle advance.
 * Turtle and random generator belong to the engine and are changed in place, so Run also accounts
 * for the random draws a walk without noise leaves out.
 */
#include "engine/Walker.h"

#include <algorithm>
#include <cmath>

#include "engine/FastMemo.h"
#include "engine/Plot.h"
#include "engine/TurtleMath.h"
#include "runtime/Errors.h"
#include "runtime/LineMask.h"

namespace engine {

void SetLinePixels(std::uint8_t* pixels, int width, int height, std::uint8_t value, std::int32_t c1, std::int32_t r1,
                   std::int32_t c2, std::int32_t r2) {
  const std::size_t stride = std::size_t(width);
  rtl::Bitmap8::RasterLine(width, height, c1, r1, c2, r2,
                           [=](int x, int y) { pixels[std::size_t(y) * stride + std::size_t(x)] = value; });
}

// Keeps the lowest segment index per pixel, so the order of stamping does not matter: 7 then 3
// leaves 3, and so does 3 then 7.
void StampLinePixels(std::uint64_t* stamps, int width, int height, std::uint64_t index, std::int32_t c1,
                     std::int32_t r1, std::int32_t c2, std::int32_t r2) {
  const std::size_t stride = std::size_t(width);
  rtl::Bitmap8::RasterLine(width, height, c1, r1, c2, r2, [=](int x, int y) {
    std::uint64_t& first = stamps[std::size_t(y) * stride + std::size_t(x)];
    first = std::min(first, index);
  });
}

PassCounts Walker::Run(const TokenProgram& program, FrameStack& stack) {
  // Where the noise is 0 a move's heading is not disturbed: its sines are
  // those of the heading itself (but for the sign of a zero added to x = -0).
  const TurtleState& turtle = engine_.Turtle;
  if (engine_.Settings.Noise == 0 && !(turtle.X == 0 && std::signbit(turtle.X)))
    sines_ = std::make_unique<RecentHeadings>();
  try {
    Walk(program, stack);
  } catch (...) {
    // The draws not made are skipped on failure too, so the generator ends where drawing them one
    // by one would have left it.
    engine_.Random.Skip(skipped_);
    throw;
  }
  engine_.Random.Skip(skipped_);
  stop_.Report();  // the moves since the last stop point
  return counts_;
}

void Walker::Walk(const TokenProgram& program, FrameStack& stack) {
  const std::vector<Token>& tokens = program.Tokens();
  TurtleState& turtle = engine_.Turtle;
  const double turnAngle = engine_.Settings.TurnAngle;
  stop_.Now();
  while (!stack.empty()) {
    stop_.Tick();
    Frame& f = stack.back();
    if (f.Pos >= f.End) {
      Return(stack);
      continue;
    }
    // The position advances before the token acts, so a frame that is returned to goes on after
    // its call.
    const Token& t = tokens[f.Base + f.Pos++];
    switch (t.Kind) {
      case TokenKind::Letter:
        if (f.Depth > 0) {
          if (skip_.Memo) {
            const std::uint8_t does = skip_.Memo->Does(skip_.Memo->Slot(t.Letter, f.Depth));
            if (does == DoesNothing) break;
            if (does == DoesTurnsOnly && skip_.Memo->LeadsNowhere(stack, t.Letter, f.Depth, turtle.Heading)) break;
          }
          // The step is saved before scaling and later restored from the copy, since dividing by
          // the scale could round differently.
          const double saved = turtle.StepLength;
          turtle.StepLength = StoreDouble(static_cast<long double>(turtle.StepLength) * engine_.Settings.StepScale);
          stack.push_back(CallFrame(program, t.Letter, f.Depth - 1, saved));
          break;
        }
        [[fallthrough]];  // at depth 0 a letter does its move
      case TokenKind::Move:
        if (t.Move != MoveKind::None) Move(t.Move == MoveKind::Draw);
        break;
      case TokenKind::Digits: f.Count = f.Count * t.A + t.B; break;
      case TokenKind::Turn: {
        // A count of 0 turns once, and the count is read as signed: 4294967295 becomes -1 and
        // turns the other way.
        const long double k = f.Count == 0 ? 1 : static_cast<std::int32_t>(f.Count);
        const long double turn = k * turnAngle;
        turtle.Heading = StoreDouble(t.Plus ? turtle.Heading + turn : turtle.Heading - turn);
        f.Count = 0;
        break;
      }
      case TokenKind::Open: {
        // The group runs from here; afterwards the caller goes on after the
        // matching "]" (or at the end) with its count at 0.
        const Frame group = GroupFrame(f, 0, turtle.X, turtle.Y, turtle.Heading, turtle.StepLength);
        // The group is copied before these changes because it starts just after the "[". For an
        // unmatched "[" in a text of 3 tokens A is 3, so A + 1 = 4 is cut back to an End of 3.
        f.Pos = std::min(t.A + 1, f.End);
        f.Count = 0;
        stack.push_back(group);
        break;
      }
      case TokenKind::Close: Return(stack); break;
    }
  }
}

void Walker::Return(FrameStack& stack) {
  const Frame& f = stack.back();
  TurtleState& turtle = engine_.Turtle;
  if (f.Group) {
    turtle.X = f.SavedX;
    turtle.Y = f.SavedY;
    turtle.Heading = f.SavedHeading;
    turtle.StepLength = f.SavedStep;
  } else if (stack.size() > 1) {
    turtle.StepLength = f.SavedStep;
  }
  stack.pop_back();
}

void Walker::Move(bool draw) {
  TurtleState& turtle = engine_.Turtle;
  double newX = 0, newY = 0;
  // Both coordinates are computed before either is stored, so Draw still sees the old position,
  // and an overflow leaves the turtle where it was.
  Displace(newX, newY);
  ++counts_.Moves;
  if (draw) {
    ++counts_.Segments;
    Draw(newX, newY);
  }
  turtle.X = newX;
  turtle.Y = newY;
}

void Walker::Displace(double& newX, double& newY) {
  const TurtleState& turtle = engine_.Turtle;
  const long double step = turtle.StepLength;
  if (sines_) {
    const RecentHeadings::Sines& s = sines_->Of(turtle.Heading);
    // Counted before each store, as the noisy path draws before each store: an overflow in x
    // accounts for one draw, one in y for two.
    ++skipped_;
    newX = StoreDouble(turtle.X + step * s.Sin);
    ++skipped_;
    newY = StoreDouble(turtle.Y + step * s.Cos);
    return;
  }
  // With noise 0.1 the spread is 0.2, so r = 0.75 shifts the heading by 0.05. The draw for x must
  // come before the one for y, or the results change.
  const long double spread = 2.0L * engine_.Settings.Noise;
  const double r1 = engine_.Random.Next();
  newX = StoreDouble(turtle.X + NoisyDx(step, turtle.Heading, r1, spread));
  const double r2 = engine_.Random.Next();
  newY = StoreDouble(turtle.Y + NoisyDy(step, turtle.Heading, r2, spread));
}

void Walker::Draw(double newX, double newY) {
  const TurtleState& turtle = engine_.Turtle;
  if (measureOnly_) {
    FitBox& box = engine_.Box;
    box.MaxX = std::max(box.MaxX, std::max(turtle.X, newX));
    box.MaxY = std::max(box.MaxY, std::max(turtle.Y, newY));
    box.MinX = std::min(box.MinX, std::min(turtle.X, newX));
    box.MinY = std::min(box.MinY, std::min(turtle.Y, newY));
    return;
  }
  if (!raster_) {
    PlotSegment(engine_, target_, turtle.X, turtle.Y, newX, newY);
    return;
  }
  const DirectRaster& r = *raster_;
  // A segment usually starts where the last one ended: its pixel is known.
  if (!(turtle.X == lastX_ && turtle.Y == lastY_)) {
    lastColumn_ = r.Column(turtle.X);
    lastRow_ = r.Row(turtle.Y);
  }
  const std::int32_t c1 = lastColumn_, r1 = lastRow_;
  const std::int32_t c2 = r.Column(newX), r2 = r.Row(newY);
  lastX_ = newX;
  lastY_ = newY;
  lastColumn_ = c2;
  lastRow_ = r2;
  if (!penSet_) {
    target_.SetPenColor(engine_.Settings.LineColor);
    penSet_ = true;
  }
  // Stamps take precedence over bits, and bits over pixels. Move has already counted this segment,
  // hence the - 1: the first one drawn gets firstSegment_ itself.
  if (r.Stamps != nullptr)
    StampLinePixels(r.Stamps, r.Width, r.Height, firstSegment_ + counts_.Segments - 1, c1, r1, c2, r2);
  else if (r.Bits != nullptr) rtl::LineMask::SetLine(r.Bits, r.BitWords, r.Width, r.Height, c1, r1, c2, r2);
  else SetLinePixels(r.Pixels, r.Width, r.Height, r.Value, c1, r1, c2, r2);
}

}  // namespace engine
