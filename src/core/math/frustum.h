// View-frustum culling: the six clipping planes of a model-view-projection matrix and the tests
// that tell a sphere or box wholly outside them.
#pragma once

#include "core/math/matrix_geometry.h"
#include "core/math/plane_geometry.h"

namespace kv {

// Six normalised planes, pointing inwards; Plane(i) walks them in this order.
struct TFrustum {
  TVector4f pLeft, pTop, pRight, pBottom, pNear, pFar;
  // Plane i in 0..5, in the order above.
  const TVector4f& Plane(int i) const {
    static constexpr TVector4f TFrustum::*kPlanes[6] = {&TFrustum::pLeft,   &TFrustum::pTop,  &TFrustum::pRight,
                                                          &TFrustum::pBottom, &TFrustum::pNear, &TFrustum::pFar};
    return this->*kPlanes[i];
  }
};

// The clipping part of a render pass: where the camera is, where it looks, and its frustum.
struct TRenderClippingInfo {
  TVector4f origin;                // camera position, world
  TVector4f clippingDirection;     // camera direction, unit, w = 0
  float viewPortRadius = 0;        // radius of the viewport at unit distance
  float farClippingDistance = 0;   // camera near plane + depth of view
  TFrustum frustum;                // left, top, right, bottom, near, far
};

// Planes of a combined model-view-projection matrix: with ci column i, left = c3 + c0,
// top = c3 - c1, right = c3 - c0, bottom = c3 + c1, near = c3 + c2, far = c3 - c2, each normalised.
TFrustum ExtractFrustumPlanes(const TMatrix& modelViewProjection);

// True when the sphere lies wholly behind one of the six planes.
inline bool SphereOutsideFrustumAffine(const TAffineVector3f& center, float radius, const TFrustum& frustum) {
  for (int i = 0; i < 6; ++i)
    if (PlaneEvaluateAtAffinePoint(frustum.Plane(i), center) < -radius) return true;
  return false;
}
// The same with a homogeneous centre (x, y, z used).
inline bool SphereOutsideFrustum(const TVector4f& center, float radius, const TFrustum& frustum) {
  return SphereOutsideFrustumAffine(VectorToAffine(center), radius, frustum);
}
// Tests the box's bounding sphere: centre (min + max) / 2, radius half the diagonal.
inline bool BoxOutsideFrustum(const TAffineVector3f& min, const TAffineVector3f& max, const TFrustum& frustum) {
  return SphereOutsideFrustumAffine(VectorCombineAffine(min, max, 0.5f, 0.5f), 0.5f * VectorDistanceAffine(min, max),
                                    frustum);
}

// Apparent radius of a sphere of `radius` seen from `distance` away (see the cone it subtends).
inline float VisibleSphereRadius(float distance, float radius) {
  const float d2 = distance * distance, r2 = radius * radius;
  const float e = std::sqrt(d2 - r2);
  const float k = (d2 + r2 - e * e) / (2 * e);
  return std::sqrt(r2 + k * k);
}

}  // namespace kv
