// The loops that replay recorded tapes: measuring, setting pixels, with noise,
// and through the target. Included at the end of FastWalk.h only, which
// declares what they use; each names its bench row.
#pragma once

namespace engine {

// The position stacks of packed ops: drops the group ends, copies the top for
// the group starts (three copies above it, so no branch on how many), and
// gives the move's start. x and y live in separate stacks: every load then
// reads exactly one earlier store.
[[gnu::always_inline]] inline Point PopAndPush(std::uint32_t code, double*& px, double*& py) {
  const std::uint32_t pops = (code >> PackedPopShift) & 3, pushes = (code >> PackedPushShift) & 3;
  px -= pops;
  py -= pops;
  const Point from{*px, *py};
  px[1] = from.X;
  px[2] = from.X;
  px[3] = from.X;
  py[1] = from.Y;
  py[2] = from.Y;
  py[3] = from.Y;
  px += pushes;
  py += pushes;
  return from;
}

// The minor offsets of the pixels of a short line as Polyline draws it
// (Bitmap8::RasterLine's closed form): pixel i of a line n pixels long whose
// minor coordinate changes by d lies floor((2 i d + n) / (2 n)) off the start.
constexpr int MaxShortLine = 8;
struct ShortLines {
  std::uint8_t Minor[MaxShortLine + 1][MaxShortLine + 1][MaxShortLine];
  constexpr ShortLines() : Minor{} {
    for (int n = 1; n <= MaxShortLine; ++n)
      for (int d = 0; d <= n; ++d)
        for (int i = 0; i < n; ++i) Minor[n][d][i] = std::uint8_t((2 * i * d + n) / (2 * n));
  }
};
inline constexpr ShortLines TheShortLines{};

// Sets the pixels of one drawn move of a tape whose start pixel (column, row)
// is known, and moves it to the end pixel. Local copies of the raster: the
// pixel stores may alias anything reached through the walk.
// Cell uint8_t: the pen colour's byte; uint64_t: Value is the index of the
// segment, kept where lower; PixelBit: a bit a pixel in 64-bit words.
struct PixelBit {};

template <typename Cell>
struct TapePen {
  static constexpr bool Bits = std::is_same_v<Cell, PixelBit>;
  using Store = std::conditional_t<Bits, std::uint64_t, Cell>;
  PixelLookup Columns, Rows;
  Store* Pixels;
  int Width, Height;
  std::size_t Words = 0;  // of a row of bits
  Store Value = 0;
  std::int32_t Column = 0, Row = 0;
  Store* Spare;  // where a short line stores what is beyond its end

  TapePen(const DirectRaster& r, Store* spare)
      : Columns(r.Columns.Lookup()), Rows(r.Rows.Lookup()), Width(r.Width), Height(r.Height), Spare(spare) {
    if constexpr (Bits) {
      Pixels = r.Bits;
      Words = r.BitWords;
    } else if constexpr (sizeof(Cell) == 1) {
      Pixels = r.Pixels;
      Value = r.Value;
    } else {
      Pixels = r.Stamps;
    }
  }
  [[gnu::always_inline]] void Start(Point from) {
    Column = Columns(from.X);
    Row = Rows(-from.Y);
  }
  [[gnu::always_inline]] void DrawTo(double nx, double ny) { LineTo(Columns.Near(nx, Column), Rows.Near(-ny, Row)); }
  [[gnu::always_inline]] void LineTo(std::int32_t c2, std::int32_t r2) {
    // A step to a neighbouring pixel sets just the first one, a step within
    // one pixel none; without a branch on which, as both are common.
    const std::int32_t dc = c2 - Column, dr = r2 - Row;
    if constexpr (Bits) {
      if (unsigned(dc + 1) <= 2u && unsigned(dr + 1) <= 2u && unsigned(Column) < unsigned(Width) &&
          unsigned(Row) < unsigned(Height))
        Pixels[std::size_t(Row) * Words + std::size_t(Column) / 64] |= std::uint64_t((dc | dr) != 0) << (Column % 64);
      else
        Line(c2, r2);
    } else {
      // Lines inside the raster of one pixel or none (most moves of a deep
      // figure) take one store; those of two pixels and up to MaxShortLine set
      // their pixels without a branch on their length or direction; longer
      // ones, or ones that leave the raster, go through Line.
      const std::int32_t length = std::max(dc < 0 ? -dc : dc, dr < 0 ? -dr : dr);
      const bool inside = unsigned(Column) < unsigned(Width) && unsigned(Row) < unsigned(Height) &&
                          unsigned(c2) < unsigned(Width) && unsigned(r2) < unsigned(Height);
      if (length <= 1 && inside) Set(length != 0 ? Pixels + std::ptrdiff_t(Row) * Width + Column : Spare);
      else if (length <= 2 && inside) Short<2>(dc, dr, length);
      else if (length <= MaxShortLine && inside) Short<MaxShortLine>(dc, dr, length);
      else Line(c2, r2);
    }
    Column = c2;
    Row = r2;
  }
  template <int Most>
  [[gnu::always_inline]] void Short(std::int32_t dc, std::int32_t dr, std::int32_t length) {
    const std::int32_t adc = dc < 0 ? -dc : dc, adr = dr < 0 ? -dr : dr;
    const std::ptrdiff_t sx = dc < 0 ? -1 : 1, sy = dr < 0 ? -std::ptrdiff_t(Width) : std::ptrdiff_t(Width);
    const bool xMajor = adc >= adr;
    const std::ptrdiff_t major = xMajor ? sx : sy, minor = xMajor ? sy : sx;
    const std::uint8_t* offsets = TheShortLines.Minor[length][xMajor ? adr : adc];
    Store* const start = Pixels + std::ptrdiff_t(Row) * Width + Column;
    for (int i = 0; i < Most; ++i) Set(i < length ? start + i * major + std::ptrdiff_t(offsets[i]) * minor : Spare);
  }
  [[gnu::always_inline]] void Set(Store* pixel) const {
    if constexpr (sizeof(Cell) == 1) *pixel = Value;
    else *pixel = std::min(*pixel, Value);
  }
  // Any longer line, as Polyline draws it.
  void Line(std::int32_t c2, std::int32_t r2) const {
    if constexpr (Bits) rtl::LineMask::SetLine(Pixels, Words, Width, Height, Column, Row, c2, r2);
    else if constexpr (sizeof(Cell) == 1) SetLinePixels(Pixels, Width, Height, Value, Column, Row, c2, r2);
    else StampLinePixels(Pixels, Width, Height, Value, Column, Row, c2, r2);
  }
};

// The lines of up to two pixels on each axis, by (dc + 2, dr + 2): whether
// one sets any pixel, and where its second pixel lies from its first (none
// for a line of one pixel: the first again). Pixel 1 of a line two pixels long
// is one step along both axes that change (TheShortLines' offsets).
struct TwoPixelLine {
  std::int8_t Column = 0, Row = 0;
  bool Draws = false;
};
struct TwoPixelLines {
  TwoPixelLine Of[5][5];
  constexpr TwoPixelLines() : Of{} {
    for (int dc = -2; dc <= 2; ++dc)
      for (int dr = -2; dr <= 2; ++dr) {
        const int length = std::max(dc < 0 ? -dc : dc, dr < 0 ? -dr : dr);
        TwoPixelLine& line = Of[dc + 2][dr + 2];
        line.Draws = length >= 1;
        if (length == 2) line = {std::int8_t((dc > 0) - (dc < 0)), std::int8_t((dr > 0) - (dr < 0)), true};
      }
  }
};
inline constexpr TwoPixelLines TheTwoPixelLines{};

// The pixels a tape's drawing loop sets where every point lies in the pixel
// tables: positions by their indices in the tables, whose pixels all lie
// inside the raster. Lines of up to two pixels on each axis (most moves of a
// deep figure) set their pixels without a branch; longer ones go through
// TapePen.
template <typename Cell>
struct TablePen {
  using Store = typename TapePen<Cell>::Store;
  TapePen<Cell> Long;
  Store* Origin;          // the pixel of indices (0, 0); bits: the first row's word 0
  std::ptrdiff_t Stride;  // of a row, in Store units
  std::int32_t FirstColumn, FirstRow;

  TablePen(const DirectRaster& r, Store* spare)
      : Long(r, spare),
        Origin(Long.Pixels),
        Stride(TapePen<Cell>::Bits ? std::ptrdiff_t(Long.Words) : std::ptrdiff_t(r.Width)),
        FirstColumn(r.Columns.Lookup().First),
        FirstRow(r.Rows.Lookup().First) {
    if constexpr (TapePen<Cell>::Bits) Origin += FirstRow * Stride;
    else Origin += FirstRow * Stride + FirstColumn;
  }
  // Sets pixel (i, j) where on, else stores what it holds.
  [[gnu::always_inline]] void Set(std::int32_t i, std::int32_t j, bool on) const {
    if constexpr (TapePen<Cell>::Bits) {
      const std::int32_t column = FirstColumn + i;
      Origin[j * Stride + (column >> 6)] |= std::uint64_t(on) << (column & 63);
    } else {
      Store& pixel = Origin[j * Stride + i];
      const Store set = sizeof(Cell) == 1 ? Long.Value : std::min(pixel, Long.Value);
      pixel = on ? set : pixel;
    }
  }
  // The line from the pixel of indices (i1, j1) to (i2, j2), as Polyline draws it.
  [[gnu::always_inline]] void Line(std::int32_t i1, std::int32_t j1, std::int32_t i2, std::int32_t j2) {
    const std::int32_t dc = i2 - i1, dr = j2 - j1;
    if (unsigned(dc + 2) <= 4u && unsigned(dr + 2) <= 4u) {
      const TwoPixelLine& line = TheTwoPixelLines.Of[dc + 2][dr + 2];
      Set(i1, j1, line.Draws);
      Set(i1 + line.Column, j1 + line.Row, line.Draws);
    } else {
      Long.Column = FirstColumn + i1;
      Long.Row = FirstRow + j1;
      Long.LineTo(FirstColumn + i2, FirstRow + j2);
    }
  }
};

// to = from + d in extended precision, stored as a double, and returned. On
// x87 it reads from and stores to memory directly: the loop's positions then
// pass through no other register or memory on their way to the next move.
[[gnu::always_inline]] inline double ExtendedAdd(double& to, const double& from, const long double& d) {
#if defined(__x86_64__) || defined(__i386__)
  // One register of the x87 stack for the sum: st(7) is kept free for it.
  __asm__("fldt %2\n\tfaddl %1\n\tfstpl %0" : "=m"(to) : "m"(from), "m"(d) : "st(7)");
#else
  to = static_cast<double>(from + d);
#endif
  return to;
}

[[gnu::always_inline]] inline bool InTable(const PixelLookup& table, double u) {
  return u >= table.From && u <= table.To;
}

// The index of u's pixel in a table, searched from the index of a pixel near
// it; beyond the table's range, its first or last index, or one past it for +inf.
[[gnu::always_inline]] inline std::uint32_t IndexNear(const double* thresholds, std::uint32_t i, double u) {
  while (u < thresholds[i]) --i;
  while (u >= thresholds[i + 1]) ++i;
  return i;
}

// Whether index i of u, as IndexNear found it, is u's: only at the ends of
// the table may u lie beyond it (or be infinite). u is never NaN: positions
// start finite and add finite steps.
[[gnu::always_inline]] inline bool IndexHolds(const PixelLookup& table, std::uint32_t i, double u) {
  return i - 1 < std::uint32_t(table.Last - 1) || InTable(table, u);
}

// The measuring loop: the work per move is the position update and the box.
// Bench row: "measuring pass, depth 10, 1 thread".
template <WalkMode M>
bool FastWalk<M>::MeasureTape(const Tape& tape, int letter, std::int32_t depth) {
  const std::uint32_t* op = memo_.PackedOps().data() + tape.PackedOffset;
  const std::uint32_t* const end = op + tape.PackedLength;
  const Step* steps = memo_.Steps().data();
  double maxX = Box.MaxX, minX = Box.MinX, maxY = Box.MaxY, minY = Box.MinY;
  double* px = stacks_->X;
  double* py = stacks_->Y;
  *px = X;
  *py = Y;
  bool finite = true;
  for (; op != end; ++op) {
    const std::uint32_t code = *op;
    const Point from = PopAndPush(code, px, py);
    const Step& s = steps[code & PackedStepMask];
    const double nx = static_cast<double>(from.X + s.Dx);
    const double ny = static_cast<double>(from.Y + s.Dy);
    *px = nx;
    *py = ny;
    if (code & PackedDraw) {
      maxX = std::max(maxX, std::max(from.X, nx));
      maxY = std::max(maxY, std::max(from.Y, ny));
      minX = std::min(minX, std::min(from.X, nx));
      minY = std::min(minY, std::min(from.Y, ny));
    } else {
      finite = finite && std::fabs(nx) <= DBL_MAX && std::fabs(ny) <= DBL_MAX;
    }
  }
  // An overflow shows as an infinite box edge, or at a move that does not draw.
  if (!finite || !(std::fabs(maxX) <= DBL_MAX && std::fabs(minX) <= DBL_MAX && std::fabs(maxY) <= DBL_MAX &&
                   std::fabs(minY) <= DBL_MAX)) {
    Replay(letter, depth);
    return false;
  }
  Box = {maxX, minX, maxY, minY};
  EndTape(tape, {*px, *py});
  return true;
}

// Bytes, first segments or bits: the loop for what the raster holds, chosen once a tape.
template <WalkMode M>
bool FastWalk<M>::DirectTape(const Tape& tape, int letter, std::int32_t depth) {
  if constexpr (M == WalkMode::Stamp) {
    return (tablesInside_ && TableTapeOn<std::uint64_t>(tape)) || DirectTapeOn<std::uint64_t>(tape, letter, depth);
  } else if (Raster.Bits) {
    return (tablesInside_ && TableTapeOn<PixelBit>(tape)) || DirectTapeOn<PixelBit>(tape, letter, depth);
  } else {
    return (tablesInside_ && TableTapeOn<std::uint8_t>(tape)) || DirectTapeOn<std::uint8_t>(tape, letter, depth);
  }
}

template <WalkMode M>
bool FastWalk<M>::TablesInside() const {
  if (!Raster.Columns.Tabulated() || !Raster.Rows.Tabulated()) return false;
  const PixelLookup &columns = Raster.Columns.Lookup(), &rows = Raster.Rows.Lookup();
  return columns.Last >= 1 && rows.Last >= 1 && columns.First >= 0 && rows.First >= 0 &&
         std::int64_t(columns.First) + columns.Last < Raster.Width && std::int64_t(rows.First) + rows.Last < Raster.Height;
}

// The drawing loop of mode 0 where every point lies in the pixel tables (all
// of them without noise): each op also takes the pixel of where it starts
// from the stacks and keeps the pixel of where it ends, found from the one
// before, so that no point's pixel is searched from afar. Bench rows: "full Draw
// (both passes, raster), depth 10, 1 thread", "canvas 4096 x 4096 (a bit a
// pixel), full Draw, depth 12".
template <WalkMode M>
template <typename Cell>
bool FastWalk<M>::TableTapeOn(const Tape& tape) {
  const std::uint32_t* op = memo_.PackedOps().data() + tape.PackedOffset;
  const std::uint32_t* const end = op + tape.PackedLength;
  const Step* steps = memo_.Steps().data();
  const PixelLookup &columns = Raster.Columns.Lookup(), &rows = Raster.Rows.Lookup();
  const double *tx = columns.Thresholds, *ty = rows.Thresholds;
  typename TablePen<Cell>::Store spare[1] = {};
  TablePen<Cell> pen(Raster, spare);
  [[maybe_unused]] std::uint64_t index = Segments;  // of the next drawn move, stamping
  if (!InTable(columns, X) || !InTable(rows, -Y)) return false;
  const std::uint32_t i0 = std::uint32_t(columns(X) - columns.First), j0 = std::uint32_t(rows(-Y) - rows.First);
  TapeStacks& stacks = *stacks_;
  std::size_t k = 0;
  stacks.X[0] = X;
  stacks.Y[0] = Y;
  stacks.Pixel[0] = i0 | std::uint64_t(j0) << 32;
  for (; op != end; ++op) {
    const std::uint32_t code = *op;
    k -= (code >> PackedPopShift) & 3;
    const double fx = stacks.X[k], fy = stacks.Y[k];
    const std::uint64_t from = stacks.Pixel[k];
    stacks.X[k + 1] = fx;
    stacks.X[k + 2] = fx;
    stacks.X[k + 3] = fx;
    stacks.Y[k + 1] = fy;
    stacks.Y[k + 2] = fy;
    stacks.Y[k + 3] = fy;
    stacks.Pixel[k + 1] = from;
    stacks.Pixel[k + 2] = from;
    stacks.Pixel[k + 3] = from;
    const std::size_t top = k + ((code >> PackedPushShift) & 3);
    const Step& s = steps[code & PackedStepMask];
    const double nx = ExtendedAdd(stacks.X[top], stacks.X[k], s.Dx);
    const double ny = ExtendedAdd(stacks.Y[top], stacks.Y[k], s.Dy);
    k = top;
    const std::uint32_t fi = std::uint32_t(from), fj = std::uint32_t(from >> 32);
    const std::uint32_t i = IndexNear(tx, fi, nx), j = IndexNear(ty, fj, -ny);
    if (!IndexHolds(columns, i, nx) || !IndexHolds(rows, j, -ny)) return false;
    stacks.Pixel[k] = i | std::uint64_t(j) << 32;
    if (code & PackedDraw) {
      if constexpr (M == WalkMode::Stamp) pen.Long.Value = index++;
      pen.Line(std::int32_t(fi), std::int32_t(fj), std::int32_t(i), std::int32_t(j));
    }
  }
  EndTape(tape, {stacks.X[k], stacks.Y[k]});
  return true;
}

// The drawing loop of mode 0. Bench rows: "full Draw (both passes, raster), depth 10, 1 thread",
// "canvas 4096 x 4096 (a bit a pixel), full Draw, depth 12".
template <WalkMode M>
template <typename Cell>
bool FastWalk<M>::DirectTapeOn(const Tape& tape, int letter, std::int32_t depth) {
  const std::uint32_t* op = memo_.PackedOps().data() + tape.PackedOffset;
  const std::uint32_t* const end = op + tape.PackedLength;
  const Step* steps = memo_.Steps().data();
  typename TapePen<Cell>::Store spare[1] = {};
  TapePen<Cell> pen(Raster, spare);
  [[maybe_unused]] std::uint64_t index = Segments;  // of the next drawn move, stamping
  double* px = stacks_->X;
  double* py = stacks_->Y;
  *px = X;
  *py = Y;
  bool finite = true, haveStart = false;
  try {
    for (; op != end; ++op) {
      const std::uint32_t code = *op;
      const Point from = PopAndPush(code, px, py);
      const Step& s = steps[code & PackedStepMask];
      const double nx = static_cast<double>(from.X + s.Dx);
      const double ny = static_cast<double>(from.Y + s.Dy);
      *px = nx;
      *py = ny;
      if (!(std::fabs(nx) <= DBL_MAX && std::fabs(ny) <= DBL_MAX)) {
        finite = false;
        break;
      }
      if (code & PackedDraw) {
        // A group end moves the start back to where the group began.
        if (!haveStart || (code >> PackedPopShift & 3) != 0) pen.Start(from);
        if constexpr (M == WalkMode::Stamp) pen.Value = index++;
        pen.DrawTo(nx, ny);
        haveStart = true;
      } else {
        haveStart = false;
      }
    }
  } catch (const rtl::Exception&) {
    finite = false;  // a pixel beyond the integer range: let Walker raise it in place
  }
  if (!finite) {
    if (!exact_) throw ChunkAbort();
    Replay(letter, depth);
    return false;
  }
  EndTape(tape, {*px, *py});
  return true;
}

// The displacements of a tape's moves with noise, on the pool's threads: each
// part takes its random numbers from where the generator stands at its first
// move. The adds stay in order, in NoisyTape.
template <WalkMode M>
void FastWalk<M>::DisplaceAhead(const Tape& tape) {
  const std::uint32_t* op = memo_.PackedOps().data() + tape.PackedOffset;
  const Step* steps = memo_.Steps().data();
  const double* stepTable = memo_.StepTable().data();
  aheadStep_.clear();
  aheadHeading_.clear();
  for (const std::uint32_t* const end = op + tape.PackedLength; op != end; ++op) {
    const std::uint32_t index = *op & PackedStepMask;
    if (index == 0) continue;  // only group marks: no move
    aheadStep_.push_back(stepTable[steps[index].Level]);
    aheadHeading_.push_back(memo_.Headings().Value(steps[index].Id));
  }
  const std::size_t moves = aheadStep_.size(), parts = std::min<std::size_t>(Pool->Threads(), moves);
  aheadX_.resize(moves);
  aheadY_.resize(moves);
  Pool->Run(parts, [&](std::size_t part) {
    const std::size_t first = moves * part / parts, last = moves * (part + 1) / parts;
    rtl::RandomGenerator random = Random;
    random.Skip(2 * first);
    for (std::size_t k = first; k < last; ++k) {
      aheadX_[k] = NoisyDx(aheadStep_[k], aheadHeading_[k], random.Next(), Spread);
      aheadY_[k] = NoisyDy(aheadStep_[k], aheadHeading_[k], random.Next(), Spread);
    }
  });
}

template <WalkMode M>
void FastWalk<M>::NoisyTape(const Tape& tape, int letter, std::int32_t depth) {
  if (Raster.Bits) NoisyTapeOn<PixelBit>(tape, letter, depth);
  else NoisyTapeOn<std::uint8_t>(tape, letter, depth);
}

// A tape with noise: each move's sines from its heading, in order. Measuring,
// the box; drawing, the pixels as DirectTape sets them. Bench row: "Noise 0.1,
// one pass, depth 10, 1 thread".
template <WalkMode M>
template <typename Cell>
void FastWalk<M>::NoisyTapeOn(const Tape& tape, int letter, std::int32_t depth) {
  const std::uint32_t* op = memo_.PackedOps().data() + tape.PackedOffset;
  const std::uint32_t* const end = op + tape.PackedLength;
  const Step* steps = memo_.Steps().data();
  const double* stepTable = memo_.StepTable().data();
  const long double spread = Spread;
  rtl::RandomGenerator random = Random;
  // Long tapes take their sines from the pool's threads where there is one.
  const bool ahead = Pool != nullptr && tape.Moves >= MinAheadMoves;
  if (ahead) DisplaceAhead(tape);
  std::size_t move = 0;
  double maxX = Box.MaxX, minX = Box.MinX, maxY = Box.MaxY, minY = Box.MinY;
  typename TapePen<Cell>::Store spare[1] = {};
  TapePen<Cell> pen(Raster, spare);
  double* px = stacks_->X;
  double* py = stacks_->Y;
  *px = X;
  *py = Y;
  bool finite = true, haveStart = false;
  try {
    for (; op != end; ++op) {
      const std::uint32_t code = *op;
      const Point from = PopAndPush(code, px, py);
      const std::uint32_t index = code & PackedStepMask;
      if (index == 0) {  // only group marks: no move
        *px = from.X;
        *py = from.Y;
        haveStart = false;
        continue;
      }
      double nx, ny;
      if (ahead) {
        nx = static_cast<double>(from.X + aheadX_[move]);
        ny = static_cast<double>(from.Y + aheadY_[move]);
        ++move;
      } else {
        const Step& s = steps[index];
        const long double step = stepTable[s.Level];
        const long double heading = memo_.Headings().Value(s.Id);
        nx = static_cast<double>(from.X + NoisyDx(step, heading, random.Next(), spread));
        ny = static_cast<double>(from.Y + NoisyDy(step, heading, random.Next(), spread));
      }
      *px = nx;
      *py = ny;
      if (!(std::fabs(nx) <= DBL_MAX && std::fabs(ny) <= DBL_MAX)) {
        finite = false;
        break;
      }
      if (!(code & PackedDraw)) {
        haveStart = false;
        continue;
      }
      if constexpr (M == WalkMode::Measure) {
        maxX = std::max(maxX, std::max(from.X, nx));
        maxY = std::max(maxY, std::max(from.Y, ny));
        minX = std::min(minX, std::min(from.X, nx));
        minY = std::min(minY, std::min(from.Y, ny));
      } else {
        if (!haveStart || (code >> PackedPopShift & 3) != 0) pen.Start(from);
        pen.DrawTo(nx, ny);
        haveStart = true;
      }
    }
  } catch (const rtl::Exception&) {
    finite = false;  // a pixel beyond the integer range: let Walker raise it in place
  }
  if (!finite) {
    Replay(letter, depth);
    return;
  }
  if constexpr (M == WalkMode::Measure) Box = {maxX, minX, maxY, minY};
  if (ahead) random.Skip(2 * tape.Moves);
  Random = random;
  EndTape(tape, {*px, *py});
}

// Through the target's own PlotSegment, one segment at a time, with the
// exact state published when something is raised. Not a speed path: the
// target's work per segment dominates.
template <WalkMode M>
void FastWalk<M>::CallbackTape(const Tape& tape) {
  const std::uint32_t* op = memo_.Ops().data() + tape.Offset;
  const std::uint32_t* const end = op + tape.Length;
  const Step* steps = memo_.Steps().data();
  double* pushed = pushed_.data();
  for (; op != end; ++op) {
    const std::uint32_t code = *op;
    switch (code & 3) {
      case OpDraw:
      case OpMove: {
        const Step& s = steps[code >> 2];
        const double nx = static_cast<double>(X + s.Dx);
        if (std::isinf(nx)) Fail(s, 2 * Moves + 1);
        const double ny = static_cast<double>(Y + s.Dy);
        if (std::isinf(ny)) Fail(s, 2 * Moves + 2);
        ++Moves;
        if ((code & 3) == OpDraw) {
          ++Segments;
          try {
            PlotSegment(engine_, target_, X, Y, nx, ny);
          } catch (...) {
            Id = s.Id;
            Publish(s.Level, 2 * Moves);
            throw;
          }
        }
        X = nx;
        Y = ny;
        break;
      }
      case OpPush:
        pushed[0] = X;
        pushed[1] = Y;
        pushed += 2;
        break;
      case OpPop:
        pushed -= 2;
        X = pushed[0];
        Y = pushed[1];
        break;
    }
  }
  Id = tape.ExitId;
}

}  // namespace engine
