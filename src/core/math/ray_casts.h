// Intersections of rays with planes, triangles and spheres. A ray is a start point and a direction
// vector (TVector4f); hits count only ahead of the start.
#pragma once

#include "core/math/vector_geometry.h"

namespace kv {

// Ray against the plane through planePoint with planeNormal (four-component dot products).
// False when parallel or when the hit is not ahead of the start; else point := the hit.
bool RayCastPlane(const TVector4f& rayStart, const TVector4f& rayVector, const TVector4f& planePoint,
                  const TVector4f& planeNormal, TVector4f& intersectPoint);

// Ray against the triangle p1, p2, p3 (either side). On a hit ahead of the start, writes the point
// and the unnormalised normal (p2 - p1) x (p3 - p1) where given.
bool RayCastTriangle(const TVector4f& rayStart, const TVector4f& rayVector, const TAffineVector3f& p1,
                     const TAffineVector3f& p2, const TAffineVector3f& p3, TVector4f* intersectPoint = nullptr,
                     TVector4f* intersectNormal = nullptr);

// Ray (unit vector) against a sphere: the number of intersections ahead of the start (0, 1 or 2).
// With 2, i1 is the entry and i2 the exit; from inside, 1 with i1 the exit; a tangent, 1 with i1.
int RayCastSphere(const TVector4f& rayStart, const TVector4f& rayVector, const TVector4f& sphereCenter,
                  float sphereRadius, TVector4f& i1, TVector4f& i2);

}  // namespace kv
