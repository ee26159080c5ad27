// The platform's integer point and rectangle (window and screen coordinates, pixel positions).
#pragma once
#include <cstdint>

namespace kv {

struct TPoint {
  int32_t x = 0, y = 0;
  bool operator==(const TPoint&) const = default;
};

// A rectangle of window pixels, y down; Right and Bottom lie just outside it.
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};

}  // namespace kv
