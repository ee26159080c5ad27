// The platform's integer point (window and screen coordinates, pixel positions).
#pragma once
#include <cstdint>

namespace kv {

struct TPoint {
  int32_t x = 0, y = 0;
  bool operator==(const TPoint&) const = default;
};

}  // namespace kv
