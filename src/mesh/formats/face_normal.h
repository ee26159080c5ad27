// The normal of a triangle for the readers and writers that store one per facet.
#pragma once
#include <cmath>

#include "core/math/vector_geometry.h"

namespace kv {

// The unit normal of the plane through a, b, c: (b - a) x (c - a) normalised; zero for a triangle
// without area (where normalising would give NaN).
inline TAffineVector3f FaceNormalOrZero(const TAffineVector3f& a, const TAffineVector3f& b, const TAffineVector3f& c) {
  const TAffineVector3f cross = VectorCrossProductAffine(VectorSubtractAffine(b, a), VectorSubtractAffine(c, a));
  const float k = 1.0f / std::sqrt(VectorMagnitudeSquaredAffine(cross));
  return std::isfinite(k) ? TAffineVector3f{cross.x * k, cross.y * k, cross.z * k} : TAffineVector3f{};
}

}  // namespace kv
