// The roots of four quadratics worked out together, lane by lane, each exactly as the scalar root
// finder of the sweep gives it: the sweep tests a triangle's three vertices and three edges at once.
#pragma once
#include <cmath>

namespace kv {

// Four floats worked on together, lane by lane, each as a float on its own.
using TLanes = float __attribute__((vector_size(16)));

// The roots of four quadratics a x^2 + b x + c, lane by lane from their discriminants d, each
// worked out as SmallestPositiveRoot does (an a of 0 taken as -0.01, the smaller root first); a
// lane whose d is below 0 holds no root to use.
struct TLaneRoots {
  TLanes Low, High;
  TLaneRoots(TLanes a, TLanes b, TLanes d) {
    a = a == 0 ? TLanes{} - 0.01f : a;
    TLanes root;
#if defined(__SSE__)
    root = __builtin_ia32_sqrtps(d);
#else
    for (int k = 0; k < 4; ++k) root[k] = std::sqrt(d[k]);
#endif
    const TLanes r1 = (-b - root) / (2.0f * a), r2 = (-b + root) / (2.0f * a);
    const auto swapped = r1 > r2;
    Low = swapped ? r2 : r1;
    High = swapped ? r1 : r2;
  }
  // As SmallestPositiveRoot(..., limit, root) for lane k of a d not below 0.
  bool FirstBelow(int k, float limit, float& root) const {
    if (Low[k] > 0 && Low[k] < limit) {
      root = Low[k];
      return true;
    }
    if (High[k] > 0 && High[k] < limit) {
      root = High[k];
      return true;
    }
    return false;
  }
};

}  // namespace kv
