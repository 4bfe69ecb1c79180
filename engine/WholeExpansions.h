// The walk's passing over whole expansions: their effects on both axes where
// they hold, one axis walked alone where it crosses a binade, and, drawing,
// the test that nothing they draw is new. Included at the end of FastWalk.h
// only, which declares what it uses.
#pragma once

namespace engine {

template <WalkMode M>
bool FastWalk<M>::Summarized(std::size_t slot, int letter, std::int32_t depth) {
  const std::uint64_t moves = memo_.ExpansionMoves(slot);
  if (moves > StopAt - Moves) return false;  // a chunk ends exactly at its stop
  // A measuring pass that leaves checkpoints passes over nothing larger than
  // their spacing, so that the drawing pass finds chunks for all its threads.
  if (TakeCheckpoints && moves > spacing_) return false;
  AxisWalk wx, wy;
  AxisEffect heldX, heldY;
  const AxisEffect *ex = nullptr, *ey = nullptr;
  const bool hx = AxisEffectFrom(slot, letter, depth, Axis::X, X, wx, ex, heldX);
  const bool hy = AxisEffectFrom(slot, letter, depth, Axis::Y, Y, wy, ey, heldY);
  if (!hx || !hy) {
    // Where an axis crosses a binade, that axis alone walks the expansion:
    // measuring always; drawing where that is worth it.
    if constexpr (M != WalkMode::Measure) {
      if (!WorthWalking(moves, hx, wx, ex, hy, wy, ey)) return false;
    }
    if (!hx && !axes_->Walk(letter, depth, Id, Axis::X, ex, wx, stop_)) return false;
    if (!hy && !axes_->Walk(letter, depth, Id, Axis::Y, ey, wy, stop_)) return false;
  }
  if (wx.Drew) {
    if constexpr (M == WalkMode::Measure) {
      Box.MaxX = std::max(Box.MaxX, wx.DrawMax);
      Box.MaxY = std::max(Box.MaxY, wy.DrawMax);
      Box.MinX = std::min(Box.MinX, wx.DrawMin);
      Box.MinY = std::min(Box.MinY, wy.DrawMin);
    } else if (!NothingNew(wx.DrawMin, wx.DrawMax, wy.DrawMin, wy.DrawMax)) {
      return false;
    }
  }
  X = wx.Value;
  Y = wy.Value;
  Id = wx.ExitId;
  Moves += moves;
  Segments += memo_.ExpansionSegments(slot);
  ++uses_;
  return true;
}

template <WalkMode M>
bool FastWalk<M>::AxisEffectFrom(std::size_t slot, int letter, std::int32_t depth, Axis axis, double value,
                                 AxisWalk& walk, const AxisEffect*& effect, AxisEffect& held) {
  walk.Value = value;
  Binade b;
  const AxisEffect* e =
      Binade::Of(value, b) ? axes_->Find(slot, letter, depth, Id, axis, b.Code, b.LastBit(), held) : nullptr;
  effect = e;
  if (e != nullptr && e->Usable() && b.Holds(*e)) {
    walk = {b.Value(b.Mantissa + e->Offset()), b.Min(e->DrawLo(), e->DrawHi()), b.Max(e->DrawLo(), e->DrawHi()),
            e->Draws(), e->ExitId()};
    return true;
  }
  // The walk leaves the binade, or starts at zero: where it ended before from this very value.
  return axes_->Known(letter, depth, Id, axis, walk);
}

template <WalkMode M>
bool FastWalk<M>::DrawnNear(bool held, const AxisWalk& walk, const AxisEffect* e, double from, bool& draws, double& low,
                            double& high) const {
  if (held) {
    draws = walk.Drew, low = walk.DrawMin, high = walk.DrawMax;
    return true;
  }
  Binade b;
  if (e == nullptr || !e->Usable() || !Binade::Of(from, b)) return false;
  draws = e->Draws();
  low = b.Near(e->DrawLo(), e->DrawHi(), false), high = b.Near(e->DrawLo(), e->DrawHi(), true);
  return true;
}

template <WalkMode M>
bool FastWalk<M>::WorthWalking(std::uint64_t moves, bool hx, const AxisWalk& wx, const AxisEffect* ex, bool hy,
                               const AxisWalk& wy, const AxisEffect* ey) const {
  bool drawsX = false, drawsY = false;
  double x1, x2, y1, y2;
  // Nothing known of an axis (it starts at zero, or crosses a binade where
  // this thread has not walked it): its walk tells, and later walks from the
  // same values reuse it. Larger expansions seldom have all their pixels set
  // and are gone into instead (bench row "plant-bush, full Draw").
  if (!DrawnNear(hx, wx, ex, X, drawsX, x1, x2) || !DrawnNear(hy, wy, ey, Y, drawsY, y1, y2))
    return moves <= MaxBlindWalkMoves;
  if (!drawsX || !drawsY) return true;  // the same segments on both axes: none
  // The integer model's ends, not the walk's, may lie far off: their pixels
  // are looked at only where they are near the canvas.
  const DirectRaster& r = Raster;
  auto near = [](long double pixel) { return pixel > -0x1p30L && pixel < 0x1p30L; };
  if (!(near(r.Scale * (x1 - r.MinX) + r.Margin) && near(r.Scale * (x2 - r.MinX) + r.Margin) &&
        near(r.Bottom + r.Scale * (r.MinY - y1)) && near(r.Bottom + r.Scale * (r.MinY - y2))))
    return false;
  return NothingNew(r.Column(x1) - 1, r.Column(x2) + 1, r.Row(y2) - 1, r.Row(y1) + 1, false);
}

template <WalkMode M>
bool FastWalk<M>::NothingNew(double minX, double maxX, double minY, double maxY) const {
  const DirectRaster& r = Raster;
  return NothingNew(r.Column(minX), r.Column(maxX), r.Row(maxY), r.Row(minY), true);
}

template <WalkMode M>
bool FastWalk<M>::NothingNew(std::int32_t c1, std::int32_t c2, std::int32_t r1, std::int32_t r2, bool exact) const {
  const DirectRaster& r = Raster;
  if (exact && c1 == c2 && r1 == r2) return true;  // every segment from a pixel to itself
  if (std::int64_t(c2 - c1 + 1) * (r2 - r1 + 1) > MaxCheckedPixels) return false;
  // Beyond the raster counts as set: lines are clipped there.
  c1 = std::max(c1, 0), r1 = std::max(r1, 0), c2 = std::min(c2, r.Width - 1), r2 = std::min(r2, r.Height - 1);
  if (c1 > c2 || r1 > r2) return true;
  if (fullTiles_.empty()) fullTiles_.assign(std::size_t((r.Height + TileMask) >> TileBits) * TileColumns(), 0);
  for (std::int32_t tileRow = r1 >> TileBits; tileRow <= r2 >> TileBits; ++tileRow)
    for (std::int32_t tileColumn = c1 >> TileBits; tileColumn <= c2 >> TileBits; ++tileColumn) {
      std::uint8_t& full = fullTiles_[std::size_t(tileRow) * TileColumns() + std::size_t(tileColumn)];
      if (full) continue;
      // The part of the rectangle in this tile; a tile found set whole stays so.
      const std::int32_t top = tileRow << TileBits, left = tileColumn << TileBits;
      const std::int32_t bottom = std::min(top + TileMask, r.Height - 1),
                         right = std::min(left + TileMask, r.Width - 1);
      bool whole = true;
      for (std::int32_t row = top; row <= bottom; ++row)
        for (std::int32_t column = left; column <= right; ++column) {
          const bool set = IsSet(column, row);
          if (!set && row >= r1 && row <= r2 && column >= c1 && column <= c2) return false;
          whole = whole && set;
        }
      full = whole;
    }
  return true;
}

}  // namespace engine
