// The cone.
#include "world/cone.h"

#include <GL/glu.h>

#include <cmath>


namespace kv {

// Draws a cone from GLU quadrics: a cylinder with a top radius of 0 for the sides and a disk for
// the bottom, each only when its part bit is set.
KV_REGISTER_CLASS(TGLCone, TGLCylinderBase)

void TGLCone::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLCone*>(source)) parts_ = other->parts_;
  TGLCylinderBase::Assign(source);
}

TVector4f TGLCone::HalfExtentsUnscaled() {
  const float r = std::fabs(BottomRadius());
  return {r, Height() / 2, r, 0};
}

void TGLCone::EmitGeometry(TRenderContextInfo& rci) {
  (void)rci;
  DrawAlongY(-Height() / 2, [&](GLUquadric* quadric) {
    if (parts_ & coSides) gluCylinder(quadric, BottomRadius(), 0, Height(), Slices(), Stacks());
    if (parts_ & coBottom) {
      // By default gluDisk faces along the axis, here towards the apex, so it is flipped to face
      // out of the cone. The sides come first because they need the unflipped orientation.
      ApplyInvertedOrientation(quadric);
      gluDisk(quadric, 0, BottomRadius(), Slices(), Loops());
    }
  });
}

}  // namespace kv
