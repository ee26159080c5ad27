// The annulus.
#include "world/annulus.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/gl/gl_binding.h"
#include "world/local_ray.h"

namespace kv {

KV_REGISTER_CLASS(TGLAnnulus, TGLCylinderBase)

void TGLAnnulus::Assign(const TPersistent* source) {
  // A source that is not an annulus skips these fields but still reaches the base call below.
  if (auto* other = dynamic_cast<const TGLAnnulus*>(source)) {
    parts_ = other->parts_;
    topRadius_ = other->topRadius_;
    topInnerRadius_ = other->topInnerRadius_;
    bottomInnerRadius_ = other->bottomInnerRadius_;
  }
  TGLCylinderBase::Assign(source);  // BottomRadius
}

TVector4f TGLAnnulus::HalfExtentsUnscaled() {
  // Absolute values keep the extent positive for a negative radius. With TopRadius 0.5,
  // BottomRadius -0.8 and Height 2 the result is (0.8, 1, 0.8, 0).
  const float r = std::max(std::fabs(topRadius_), std::fabs(BottomRadius()));
  return {r, Height() / 2, r, 0};
}

bool TGLAnnulus::IntersectRay(const TVector4f& rayStart, const TVector4f& rayVector,
                              TVector4f* intersectPoint, TVector4f* intersectNormal) {
  const TLocalRay ray = TLocalRay::Of(*this, rayStart, rayVector);
  const double h = Height() / 2.0;
  // Squared radii are compared with the squared distance from the axis, which saves a square root.
  // Both caps are tested against the top radii.
  const double inner2 = double(topInnerRadius_) * topInnerRadius_, outer2 = double(topRadius_) * topRadius_;
  auto onRing = [&](double t) {
    const double d2 = ray.AxisDistance2(t);
    return d2 >= inner2 && d2 <= outer2;
  };
  // The span of ray parameters in which a wall hit counts. It stays unbounded for a level ray,
  // which never crosses the cap planes and so must start between them.
  double lower = -std::numeric_limits<double>::infinity(), upper = -lower;
  TLocalHit hit;
  bool firstCapHit = false;
  if (ray.vy == 0) {
    if (ray.py < -h || ray.py > h) return false;
  } else {
    // The cap met first: the bottom one going up, the top one going down.
    const float ny = ray.vy >= 0 ? -1.0f : 1.0f;
    const bool firstPresent = parts_ & (ny < 0 ? anBottom : anTop);
    const bool secondPresent = parts_ & (ny < 0 ? anTop : anBottom);
    const double y1 = ny * h, y2 = -y1, k = 1 / ray.vy;
    // Ray parameters at the two cap planes. With h = 1, a ray starting at height 3 with vy = -1
    // has ny = 1, t1 = 2 and t2 = 4, so walls count only between 2 and 4.
    const double t1 = (y1 - ray.py) * k, t2 = (y2 - ray.py) * k;
    if (firstPresent && t1 > 0 && onRing(t1)) {
      hit.TakeCap(ray, t1, float(y1), ny);
      firstCapHit = true;
    }
    // The far cap is only provisional: a wall root accepted below lies under the upper bound, so
    // it is nearer and replaces it.
    if (secondPresent && t2 > 0 && (t2 < t1 || !firstCapHit) && onRing(t2)) hit.TakeCap(ray, t2, float(y2), -ny);
    lower = std::min(t1, t2);
    upper = std::max(t1, t2);
  }
  // The ray enters the height range at this cap, so no wall point within that range can come
  // earlier.
  if (firstCapHit) return hit.Report(*this, intersectPoint, intersectNormal);
  // Slots 0 and 1 are for the outer wall, 2 and 3 for the inner one; -1 marks an empty slot, as
  // only positive roots are wanted. Outer roots 1.5 and 2.5 with inner roots 1.7 and 2.3 give a
  // hit at 1.5.
  double candidates[4] = {-1, -1, -1, -1};
  auto admit = [&](double* slots, double radius) {
    const TDoubleArray roots = ray.SideRoots(radius);
    for (size_t i = 0; i < roots.size() && i < 2; ++i)
      if (roots[i] > lower && roots[i] < upper) slots[i] = roots[i];
  };
  if (parts_ & anOuterSides) admit(candidates, topRadius_);
  if (parts_ & anInnerSides) admit(candidates + 2, topInnerRadius_);
  double t;
  if (MinPositiveRoot(candidates, t) && t >= lower && t < upper) hit.TakeSide(ray, t);
  return hit.Report(*this, intersectPoint, intersectNormal);
}

void TGLAnnulus::EmitGeometry(TRenderContextInfo& rci) {
  (void)rci;
  // GLU builds a cylinder from z = 0 up to its height, so starting half the height down centres
  // the tube on the origin.
  DrawAlongY(-Height() / 2, [&](GLUquadric* quadric) {
    if (parts_ & anOuterSides) gluCylinder(quadric, BottomRadius(), topRadius_, Height(), Slices(), Stacks());
    if (parts_ & anTop) {
      // gluDisk draws at z = 0, so the top ring is moved up; the pop brings the bottom ring and
      // inner wall back to the foot.
      GL->glPushMatrix();
      GL->glTranslatef(0, 0, Height());
      gluDisk(quadric, topInnerRadius_, topRadius_, Slices(), Loops());
      GL->glPopMatrix();
    }
    if (parts_ & (anBottom | anInnerSides)) {
      // The inverted orientation stays set on the quadric, so the parts that need it come after
      // the outer wall and top ring.
      ApplyInvertedOrientation(quadric);
      if (parts_ & anBottom) gluDisk(quadric, bottomInnerRadius_, BottomRadius(), Slices(), Loops());
      if (parts_ & anInnerSides)
        gluCylinder(quadric, bottomInnerRadius_, topInnerRadius_, Height(), Slices(), Stacks());
    }
  });
}

}  // namespace kv
