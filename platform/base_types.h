// The few value types the platform layer shares with everything above it:
// integer points and rectangles and the colour value. foundation/geometry.h
// includes this header, so there is one definition of each.
#pragma once
#include <cstdint>

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  bool operator==(const TPoint&) const = default;
};

// Right and Bottom are exclusive wherever the canvas draws a TRect.
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  bool operator==(const TRect&) const = default;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
};

struct TSize {
  int32_t cx = 0;
  int32_t cy = 0;
  bool operator==(const TSize&) const = default;
};

using TColor = uint32_t;  // $00BBGGRR; $FF0000nn are system colours
