// The torus.
#include "world/torus.h"

#include <cmath>

#include "core/gl/gl_binding.h"
#include "core/gl/tex_coord_routing.h"
#include "world/polynomials.h"

namespace kv {

// Draws a torus around local Z as quad strips and intersects rays with the exact surface, whatever
// the segment counts. The setters keep those counts high enough for a closed shape and invalidate
// the geometry, while the ray test and the extents work from the two radii alone.
KV_REGISTER_CLASS(TGLTorus, TGLSceneObject)

void TGLTorus::SetRings(unsigned v) {
  if (v == rings_) return;
  // The lower bound also keeps EmitGeometry from dividing by zero.
  rings_ = v < 2 ? 2 : v;
  InvalidateGeometry();
}

void TGLTorus::SetSides(unsigned v) {
  if (v == sides_) return;
  sides_ = v < 3 ? 3 : v;
  InvalidateGeometry();
}

TVector4f TGLTorus::HalfExtentsUnscaled() {
  const float r = std::fabs(minorRadius_), outer = std::fabs(majorRadius_) + r;
  return {outer, outer, r, 0};
}

void TGLTorus::EmitGeometry(TRenderContextInfo& rci) {
  (void)rci;
  const float twoPi = float(2 * M_PI);
  const float ringStep = twoPi / float(rings_), sideStep = twoPi / float(sides_);
  const float r = minorRadius_, major = majorRadius_;
  float theta = 0, cosTheta = 1, sinTheta = 0;
  for (int i = int(rings_) - 1; i >= 0; --i) {
    const float nextTheta = theta + ringStep;
    const float cosNext = std::cos(nextTheta), sinNext = std::sin(nextTheta);
    GL->glBegin(GL_QUAD_STRIP);
    float phi = 0;
    // One extra step repeats the first column a full turn later, which closes the tube while t
    // runs from 1 to 0.
    for (int j = int(sides_); j >= 0; --j) {
      phi += sideStep;
      const float cosPhi = std::cos(phi), sinPhi = std::sin(phi), d = r * cosPhi + major;
      const float t = float(j) / float(sides_);
      XGL.glTexCoord2f(float(i) / float(rings_), t);
      GL->glNormal3f(cosPhi * cosNext, -cosPhi * sinNext, sinPhi);
      GL->glVertex3f(d * cosNext, -d * sinNext, r * sinPhi);
      XGL.glTexCoord2f(float(i + 1) / float(rings_), t);
      GL->glNormal3f(cosPhi * cosTheta, -cosPhi * sinTheta, sinPhi);
      GL->glVertex3f(d * cosTheta, -d * sinTheta, r * sinPhi);
    }
    GL->glEnd();
    theta = nextTheta;
    // Reusing the sine and cosine gives neighbouring strips identical edge vertices, so no cracks
    // open between them.
    cosTheta = cosNext;
    sinTheta = sinNext;
  }
}

bool TGLTorus::IntersectRay(const TVector4f& rayStart, const TVector4f& rayVector,
                            TVector4f* intersectPoint, TVector4f* intersectNormal) {
  const TVector4f local = WorldToLocal(rayStart);
  // A unit direction makes the quartic's leading coefficient 1 and t a distance in local units.
  const TVector4f direction = VectorNormalize(WorldToLocal({rayVector.x, rayVector.y, rayVector.z, 0}));
  const double px = local.x, py = local.y, pz = local.z;
  const double vx = direction.x, vy = direction.y, vz = direction.z;
  const double major2 = double(majorRadius_) * majorRadius_, minor2 = double(minorRadius_) * minorRadius_;
  const double k = px * px + py * py + pz * pz - (major2 + minor2);
  const double pv = px * vx + py * vy + pz * vz;
  // c[i] multiplies t to the power i. With radii 0.4 and 0.1, a ray from (1, 0, 0) along -X has
  // roots 0.5, 0.7, 1.3 and 1.5, and the nearest gives the hit (0.5, 0, 0).
  const double c[5] = {k * k - 4 * major2 * (minor2 - pz * pz),
                       4 * pv * k + 8 * major2 * vz * pz,
                       4 * pv * pv + 2 * k + 4 * major2 * vz * vz,
                       4 * pv,
                       1};
  double t = 0;
  bool found = false;
  for (double root : QuarticRoots(c))
    if (root > 0 && root < 1e20 && (!found || root < t)) {
      t = root;
      found = true;
    }
  if (!found) return false;
  const TVector4f hit{float(px + t * vx), float(py + t * vy), float(pz + t * vz), 1};
  if (intersectPoint) *intersectPoint = LocalToWorld(hit);
  if (intersectNormal) {
    // The small term avoids dividing by zero on the Z axis. For the hit (0.5, 0, 0) the scale is
    // about 0.8 and the local normal about (0.1, 0, 0).
    const float scale = majorRadius_ / (std::hypot(hit.x, hit.y) + 1e-6f);
    *intersectNormal = LocalToWorld({hit.x - hit.x * scale, hit.y - hit.y * scale, hit.z, 0});
  }
  return true;
}

}  // namespace kv
