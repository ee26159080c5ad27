// Planes as TVector4f (a, b, c, d) with a x + b y + c z + d = 0: normals from points,
// normalisation and evaluation (a signed distance when the normal has unit length).
#pragma once

#include "core/math/vector_geometry.h"

namespace kv {

// normalize((p2 - p1) x (p3 - p1)).
inline TAffineVector3f PlaneNormalFromPointsAffine(const TAffineVector3f& p1, const TAffineVector3f& p2,
                                                   const TAffineVector3f& p3) {
  return VectorNormalizeAffine(VectorCrossProductAffine(VectorSubtractAffine(p2, p1), VectorSubtractAffine(p3, p1)));
}
// r := normalize((p2 - p1) x (p3 - p1)).
inline void PlaneNormalFromPointsAffineInto(const TAffineVector3f& p1, const TAffineVector3f& p2,
                                            const TAffineVector3f& p3, TAffineVector3f& r) {
  r = PlaneNormalFromPointsAffine(p1, p2, p3);
}
// normalize((p2 - p1) x (p3 - p1)) from the x, y, z of homogeneous points.
inline TAffineVector3f PlaneNormalFromPoints(const TVector4f& p1, const TVector4f& p2, const TVector4f& p3) {
  return PlaneNormalFromPointsAffine(VectorToAffine(p1), VectorToAffine(p2), VectorToAffine(p3));
}
// plane x (1 / sqrt(a^2 + b^2 + c^2)), all four components.
inline void PlaneNormalizeInPlace(TVector4f& plane) {
  VectorScaleInPlace(plane, 1.0f / VectorMagnitudeXYZ(plane));
}
// a x + b y + c z + d at the x, y, z of a point.
inline float PlaneEvaluateAtPoint(const TVector4f& plane, const TVector4f& point) {
  return plane.x * point.x + plane.y * point.y + plane.z * point.z + plane.w;
}
// a x + b y + c z + d at an affine point.
inline float PlaneEvaluateAtAffinePoint(const TVector4f& plane, const TAffineVector3f& point) {
  return plane.x * point.x + plane.y * point.y + plane.z * point.z + plane.w;
}

}  // namespace kv
