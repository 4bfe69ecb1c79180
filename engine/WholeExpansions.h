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
  const AxisEffect *ex = nullptr, *ey = nullptr;
  const bool hx = AxisEffectFrom(slot, letter, depth, Axis::X, X, wx, ex);
  const bool hy = AxisEffectFrom(slot, letter, depth, Axis::Y, Y, wy, ey);
  if (!hx || !hy) {
    // Where an axis crosses a binade, that axis alone walks the expansion:
    // measuring always; drawing where the pixels it may reach look set.
    if constexpr (M != WalkMode::Measure) {
      if (!LooksDone(ex, ey)) return false;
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
                                 AxisWalk& walk, const AxisEffect*& effect) {
  walk.Value = value;
  Binade b;
  if (!Binade::Of(value, b)) return false;
  const AxisEffect* e = axes_->Find(slot, letter, depth, Id, axis, b.Code, b.LastBit());
  effect = e;
  if (e == nullptr || !e->Usable || !b.Holds(*e)) return false;
  walk = {b.Value(b.Mantissa + e->Offset), b.Min(e->DrawLo, e->DrawHi), b.Max(e->DrawLo, e->DrawHi), e->Draws(),
          e->ExitId};
  return true;
}

template <WalkMode M>
bool FastWalk<M>::LooksDone(const AxisEffect* ex, const AxisEffect* ey) const {
  if (ex == nullptr || ey == nullptr || !ex->Usable || !ey->Usable) return false;
  if (!ex->Draws()) return true;
  Binade bx, by;
  Binade::Of(X, bx);
  Binade::Of(Y, by);
  // The integer model's ends, not the walk's, which may lie far off: their
  // pixels are looked at only where they are near the canvas.
  const double x1 = bx.Near(ex->DrawLo, ex->DrawHi, false), x2 = bx.Near(ex->DrawLo, ex->DrawHi, true);
  const double y1 = by.Near(ey->DrawLo, ey->DrawHi, false), y2 = by.Near(ey->DrawLo, ey->DrawHi, true);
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
          const bool set = IsSet(std::size_t(row) * std::size_t(r.Width) + std::size_t(column));
          if (!set && row >= r1 && row <= r2 && column >= c1 && column <= c2) return false;
          whole = whole && set;
        }
      full = whole;
    }
  return true;
}

}  // namespace engine
