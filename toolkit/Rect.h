// A rectangle in client pixels; Right and Bottom are exclusive.
#pragma once

namespace tk {

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  constexpr int Width() const { return Right - Left; }
  constexpr int Height() const { return Bottom - Top; }
  constexpr bool operator==(const TRect&) const = default;
};

}  // namespace tk
