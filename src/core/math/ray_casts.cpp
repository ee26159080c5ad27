// Ray casts against planes, triangles and spheres.
#include "core/math/ray_casts.h"

#include <cmath>

namespace kv {

// Tests a ray against a plane, a triangle or a sphere by solving for t in start + vector x t, then
// builds the hit point from that t. The plane and triangle tests divide by a product with the
// vector, so it may have any length; the sphere test does not divide and relies on a unit vector.
// On a miss the output variables keep their old values.
bool RayCastPlane(const TVector4f& rayStart, const TVector4f& rayVector, const TVector4f& planePoint,
                  const TVector4f& planeNormal, TVector4f& intersectPoint) {
  const float d = VectorDotProduct(rayVector, planeNormal);
  if (std::fabs(d) <= cSmallEpsilon) return false;
  const float t = VectorDotProduct(VectorSubtract(planePoint, rayStart), planeNormal) / d;
  // Negated so that a not-a-number t is rejected too.
  if (!(t > 0)) return false;
  intersectPoint = VectorAddScaled(rayStart, rayVector, t);
  return true;
}

bool RayCastTriangle(const TVector4f& rayStart, const TVector4f& rayVector, const TAffineVector3f& p1,
                     const TAffineVector3f& p2, const TAffineVector3f& p3, TVector4f* intersectPoint,
                     TVector4f* intersectNormal) {
  const TAffineVector3f dir = VectorToAffine(rayVector);
  const TAffineVector3f e1 = VectorSubtractAffine(p2, p1), e2 = VectorSubtractAffine(p3, p1);
  const TAffineVector3f pvec = VectorCrossProductAffine(dir, e2);
  const float det = VectorDotProductAffine(e1, pvec);
  // Near zero when the ray is parallel to the triangle or the triangle has no area; either sign
  // passes, so both sides can be hit.
  if (det > -cSmallEpsilon && det < cSmallEpsilon) return false;
  const float inv = 1.0f / det;
  const TAffineVector3f tvec = VectorSubtractAffine(VectorToAffine(rayStart), p1);
  const float u = VectorDotProductAffine(tvec, pvec) * inv;
  if (u < 0 || u > 1) return false;
  const TAffineVector3f qvec = VectorCrossProductAffine(tvec, e1);
  const float v = VectorDotProductAffine(dir, qvec) * inv;
  // u and v are the weights of p2 and p3; points exactly on an edge count as hits.
  if (v < 0 || u + v > 1) return false;
  const float t = VectorDotProductAffine(e2, qvec) * inv;
  if (!(t > 0)) return false;
  if (intersectPoint) *intersectPoint = VectorAddScaled(rayStart, rayVector, t);
  if (intersectNormal) *intersectNormal = VectorMakeFromAffine(VectorCrossProductAffine(e1, e2), 0);
  return true;
}

int RayCastSphere(const TVector4f& rayStart, const TVector4f& rayVector, const TVector4f& sphereCenter,
                  float sphereRadius, TVector4f& i1, TVector4f& i2) {
  const float proj = ProjectPointOnAxisXYZ(sphereCenter, rayStart, rayVector);
  const TVector4f closest = VectorAddScaled(rayStart, rayVector, proj);
  // Squared half chord: radius 5 with closest 3 from the centre gives 25 - 9 = 16, so s = 4.
  const float d2 = sphereRadius * sphereRadius - VectorDistanceSquaredXYZ(sphereCenter, closest);
  if (std::signbit(d2)) return 0;  // -0.0 counts as a miss too
  if (d2 == 0) {
    if (!(proj > 0)) return 0;
    i1 = closest;
    return 1;
  }
  const float s = std::sqrt(d2);
  if (proj >= s) {
    i1 = VectorAddScaled(rayStart, rayVector, proj - s);
    i2 = VectorAddScaled(rayStart, rayVector, proj + s);
    return 2;
  }
  if (proj + s < 0) return 0;
  // The entry lies behind the start: proj 1 and s 3 leave the exit at 4, and i2 stays unwritten.
  i1 = VectorAddScaled(rayStart, rayVector, proj + s);
  return 1;
}

}  // namespace kv
