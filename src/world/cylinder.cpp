// The cylinder.
#include "world/cylinder.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/gl/gl_binding.h"
#include "world/local_ray.h"

namespace kv {

// Tests rays against the solid and draws it through GLU. Both start from BottomY, so picking and
// drawing agree on height for each alignment. The ray test gathers cap and side candidates in
// local space into one hit record, which then reports the result.
KV_REGISTER_CLASS(TGLCylinder, TGLCylinderBase)

void TGLCylinder::Assign(const TPersistent* source) {
  // A source of another class skips this block, while the base call below still copies what any
  // TGLCylinderBase shares.
  if (auto* other = dynamic_cast<const TGLCylinder*>(source)) {
    parts_ = other->parts_;
    topRadius_ = other->topRadius_;
  }
  TGLCylinderBase::Assign(source);
}

TVector4f TGLCylinder::HalfExtentsUnscaled() {
  const float r = std::max(std::fabs(topRadius_), std::fabs(BottomRadius()));
  return {r, Height() / 2, r, 0};
}

float TGLCylinder::BottomY() const {
  // With Height 2 the solid spans -2 to 0, 0 to 2, or -1 to 1 in the order of the cases.
  switch (alignment_) {
    case caTop: return -Height();
    case caBottom: return 0;
    default: return -Height() / 2;
  }
}

bool TGLCylinder::IntersectRay(const TVector4f& rayStart, const TVector4f& rayVector,
                               TVector4f* intersectPoint, TVector4f* intersectNormal) {
  const TLocalRay ray = TLocalRay::Of(*this, rayStart, rayVector);
  const double yBottom = BottomY(), yTop = TopY(), radius2 = double(topRadius_) * topRadius_;
  double lower = -std::numeric_limits<double>::infinity(), upper = -lower;
  TLocalHit hit;
  // A ray parallel to the caps never crosses their planes, and 1 / vy would divide by zero. The
  // infinite bounds then leave the side test unlimited.
  if (ray.vy == 0) {
    if (ray.py > yTop || ray.py < yBottom) return false;
  } else {
    const double k = 1 / ray.vy, t1 = (yTop - ray.py) * k, t2 = (yBottom - ray.py) * k;
    if (t1 > 0 && (parts_ & cyTop) && ray.AxisDistance2(t1) <= radius2) hit.TakeCap(ray, t1, float(yTop), 1);
    if (t2 > 0 && (parts_ & cyBottom) && (t2 < t1 || !(parts_ & cyTop)) && ray.AxisDistance2(t2) <= radius2)
      hit.TakeCap(ray, t2, float(yBottom), -1);
    lower = std::min(t1, t2);
    upper = std::max(t1, t2);
  }
  double t;
  // MinPositiveRoot fills t, so it must stand before the range tests that read it.
  if ((parts_ & cySides) && MinPositiveRoot(ray.SideRoots(topRadius_), t) && t >= lower && t < upper &&
      (!hit.Found || t < hit.T))
    hit.TakeSide(ray, t);
  return hit.Report(*this, intersectPoint, intersectNormal);
}

void TGLCylinder::EmitGeometry(TRenderContextInfo& rci) {
  (void)rci;
  DrawAlongY(BottomY(), [&](GLUquadric* quadric) {
    if (parts_ & cySides) gluCylinder(quadric, BottomRadius(), topRadius_, Height(), Slices(), Stacks());
    if (parts_ & cyTop) {
      GL->glPushMatrix();
      GL->glTranslatef(0, 0, Height());
      gluDisk(quadric, 0, topRadius_, Slices(), Loops());
      GL->glPopMatrix();
    }
    if (parts_ & cyBottom) {
      // gluDisk faces +Z, which here points into the solid, so the bottom is flipped. It comes
      // last because the quadric keeps that setting.
      ApplyInvertedOrientation(quadric);
      gluDisk(quadric, 0, BottomRadius(), Slices(), Loops());
    }
  });
}

}  // namespace kv
