// The disk.
#include "world/disk.h"

#include <GL/glu.h>

#include <cmath>

#include "core/math/ray_casts.h"
#include "world/glu_quadric.h"

namespace kv {

// Draws a ring sector as a GLU partial disk and tests rays in two steps: the crossing with the
// disk's plane is found in world space, then its distance from the centre is measured in local
// space, where the radii are defined.
KV_REGISTER_CLASS(TGLDisk, TGLQuadricObject)

void TGLDisk::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLDisk*>(source)) {
    innerRadius_ = other->innerRadius_;
    outerRadius_ = other->outerRadius_;
    slices_ = other->slices_;
    loops_ = other->loops_;
    startAngle_ = other->startAngle_;
    sweepAngle_ = other->sweepAngle_;
  }
  TGLQuadricObject::Assign(source);
}

TVector4f TGLDisk::HalfExtentsUnscaled() {
  const float r = std::fabs(outerRadius_);
  return {r, r, 0, 0};
}

bool TGLDisk::IntersectRay(const TVector4f& rayStart, const TVector4f& rayVector,
                           TVector4f* intersectPoint, TVector4f* intersectNormal) {
  const TVector4f direction = AbsoluteDirection();
  TVector4f hit;
  // A ray that misses the plane leaves here, before hit is read.
  if (!RayCastPlane(rayStart, rayVector, AbsolutePosition(), direction, hit)) return false;
  const TVector4f local = WorldToLocal(hit);
  const float d2 = local.x * local.x + local.y * local.y + local.z * local.z;
  // Squares avoid a root, and both rims count as hits. Radii 0.25 and 0.5 accept 0.0625 to 0.25,
  // so a point 0.3 from the centre (0.09) is hit.
  if (d2 < innerRadius_ * innerRadius_ || d2 > outerRadius_ * outerRadius_) return false;
  if (intersectPoint) *intersectPoint = hit;
  if (intersectNormal) *intersectNormal = direction;
  return true;
}

void TGLDisk::EmitGeometry(TRenderContextInfo& rci) {
  (void)rci;
  const TGLUQuadric quadric = NewGLUQuadric();
  ApplyQuadricSettings(quadric.get());
  gluPartialDisk(quadric.get(), innerRadius_, outerRadius_, slices_, loops_, startAngle_, sweepAngle_);
}

}  // namespace kv
