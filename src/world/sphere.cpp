// The sphere.
#include "world/sphere.h"

#include <algorithm>
#include <cmath>

#include "core/gl/gl_binding.h"
#include "core/gl/render_context_info.h"
#include "core/gl/state_cache.h"
#include "core/gl/tex_coord_routing.h"
#include "core/math/ray_casts.h"
#include "core/math/vector_geometry.h"
#include "platform/assertion.h"

namespace kv {

// Draws a sphere around the y axis, or the part of it between two latitudes and two longitudes.
// EmitGeometry works on the unit sphere and leaves the radius to the matrix: an optional top cap,
// one triangle strip per stack from top to bottom, then an optional bottom cap. The ray test,
// extents and silhouette use the radius alone and treat the sphere as whole. Angles are stored in
// degrees and converted when drawing.
KV_REGISTER_CLASS(TGLSphere, TGLQuadricObject)

TGLSphere::TGLSphere(TComponent* owner) : TGLQuadricObject(owner) {}

void TGLSphere::SetSlices(int v) {
  if (v == slices_) return;
  slices_ = v <= 0 ? 1 : v;
  InvalidateGeometry();
}

void TGLSphere::SetStacks(int v) {
  if (v == stacks_) return;
  stacks_ = v <= 0 ? 1 : v;
  InvalidateGeometry();
}

void TGLSphere::SetStart(int v) {
  if (v == start_) return;
  // The range must stay ordered after each call, so the order of calls matters: to go from 0..90
  // to 180..270, set the stop first.
  KV_ASSERT_MSG(v <= stop_, "Assertion failure");
  start_ = v;
  InvalidateGeometry();
}

void TGLSphere::SetStop(int v) {
  if (v == stop_) return;
  KV_ASSERT_MSG(v >= start_, "Assertion failure");
  stop_ = v;
  InvalidateGeometry();
}

void TGLSphere::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLSphere*>(source)) {
    radius_ = other->radius_;
    slices_ = other->slices_;
    stacks_ = other->stacks_;
    bottom_ = other->bottom_;
    top_ = other->top_;
    start_ = other->start_;
    stop_ = other->stop_;
  }
  TGLQuadricObject::Assign(source);
}

TVector4f TGLSphere::HalfExtentsUnscaled() {
  const float r = std::fabs(radius_);
  return {r, r, r, 0};
}

bool TGLSphere::IntersectRay(const TVector4f& rayStart, const TVector4f& rayVector,
                             TVector4f* intersectPoint, TVector4f* intersectNormal) {
  const TVector4f p = WorldToLocal(rayStart);
  const TVector4f v = VectorNormalize(WorldToLocal(rayVector));
  TVector4f i1, i2;
  // Fewer than one hit means a miss. i1 is the hit reported and, with the centre at the local
  // origin, its position doubles as the normal's direction.
  if (RayCastSphere(p, v, {0, 0, 0, 1}, radius_, i1, i2) < 1) return false;
  if (intersectPoint) *intersectPoint = LocalToWorld({i1.x, i1.y, i1.z, 1});
  if (intersectNormal) *intersectNormal = LocalToWorld({i1.x, i1.y, i1.z, 0});
  return true;
}

std::unique_ptr<TGLSilhouette> TGLSphere::BuildSilhouette(const TGLSilhouetteParameters& parameters) {
  const int n = std::max(slices_, stacks_);
  const TAffineVector3f& view = parameters.SeenFrom;
  TAffineVector3f s = VectorCrossProductAffine(view, {1, 0, 0});
  // A view direction along x gives a near-zero cross product, so y is used instead; s and t then
  // span the plane facing the viewer.
  if (VectorMagnitudeAffine(s) < 0.001f) s = VectorCrossProductAffine(view, {0, 1, 0});
  TAffineVector3f t = VectorCrossProductAffine(view, s);
  s = VectorNormalizeAffine(s);
  t = VectorNormalizeAffine(t);
  auto silhouette = std::make_unique<TGLSilhouette>();
  const float step = float(2 * M_PI / n);
  for (int i = 0; i < n; ++i) {
    const float a = float(i) * step;
    const float ps = radius_ * std::sin(a), pt = radius_ * std::cos(a);
    silhouette->Vertices.push_back(
        {s.x * ps + t.x * pt, s.y * ps + t.y * pt, s.z * ps + t.z * pt, 1});
    // Each edge joins vertex i to the next, and the modulo closes the loop. Index n is the centre,
    // which is appended after the n rim vertices, so that order must hold.
    silhouette->Indices.insert(silhouette->Indices.end(), {i, (i + 1) % n});
    if (parameters.CappingRequired)
      silhouette->CapIndices.insert(silhouette->CapIndices.end(), {n, i, (i + 1) % n});
  }
  if (parameters.CappingRequired) silhouette->Vertices.push_back({0, 0, 0, 1});
  return silhouette;
}

namespace {
// The point of latitude theta and longitude phi on the unit sphere.
TAffineVector3f SpherePoint(double theta, double phi) {
  // Latitude 90 is +y; on the equator longitude 0 is +z and 90 is +x.
  return {float(std::cos(theta) * std::sin(phi)), float(std::sin(theta)),
          float(std::cos(theta) * std::cos(phi))};
}

void EmitVertex(const TAffineVector3f& normal, float s, float t, const TAffineVector3f& position) {
  GL->glNormal3fv(&normal.x);
  XGL.glTexCoord2f(s, t);
  GL->glVertex3fv(&position.x);
}

TAffineVector3f Negated(const TAffineVector3f& v, bool negate) {
  return negate ? TAffineVector3f{-v.x, -v.y, -v.z} : v;
}
}  // namespace

// A fan closing the top (rim at theta, walking the longitudes forward) or the bottom (walking them
// backward, so that both caps face outwards).
void TGLSphere::EmitCap(bool top, bool inside, double theta, double stepH) const {
  const TCapType cap = top ? topCap_ : bottomCap_;
  const TAffineVector3f axis{0, top ? 1.0f : -1.0f, 0};
  const TAffineVector3f flatNormal = Negated(axis, inside);
  // A flat cap has its centre in the plane of the rim, at y = 0.5 for latitude 30; otherwise the
  // centre is the sphere's own and the fan forms a cone.
  const float centreY = cap == ctFlat ? float(std::sin(theta)) : 0;
  const double phi0 = DegreesToRadiansExt(top ? start_ : stop_);
  GL->glBegin(GL_TRIANGLE_FAN);
  EmitVertex(flatNormal, 0.5f, 0.5f, {0, centreY, 0});
  for (int i = 0; i <= slices_; ++i) {
    const double phi = top ? phi0 + i * stepH : phi0 - i * stepH;
    const TAffineVector3f p = SpherePoint(theta, phi);
    const TAffineVector3f normal =
        cap == ctFlat ? flatNormal : Negated(VectorPerpendicularAffine(axis, p), inside);
    // The cap shows a disc of the texture: longitude 0 maps to (0.5, 1) and 90 to (1, 0.5), around
    // the centre (0.5, 0.5).
    EmitVertex(normal, float(std::sin(phi) * 0.5 + 0.5), float(std::cos(phi) * 0.5 + 0.5), p);
  }
  GL->glEnd();
}

void TGLSphere::EmitGeometry(TRenderContextInfo& rci) {
  const bool inside = NormalDirection() == ndInside;
  const double thetaTop = DegreesToRadiansExt(top_), thetaBottom = DegreesToRadiansExt(bottom_);
  const double phiStart = DegreesToRadiansExt(start_), phiStop = DegreesToRadiansExt(stop_);
  const double stepH = (phiStop - phiStart) / slices_, stepV = (thetaTop - thetaBottom) / stacks_;
  TGLStateCache& states = *rci.glStates;
  states.PushAttrib(GL_POLYGON_BIT);
  // Seen from inside, the opposite winding must count as front, to match the negated normals; the
  // second flip at the end restores it.
  if (inside) states.FlipFrontFace();
  GL->glPushMatrix();
  GL->glScalef(radius_, radius_, radius_);
  // A sphere reaching the pole has no opening to close.
  if (top_ < 90 && topCap_ != ctNone) EmitCap(true, inside, thetaTop, stepH);
  for (int j = 0; j < stacks_; ++j) {
    const double theta1 = thetaTop - j * stepV, theta2 = theta1 - stepV;
    // v falls from 1 at the top to 0 at the bottom: with 4 stacks the second covers 0.75 to 0.5.
    const float v1 = 1 - float(j) / float(stacks_), v2 = 1 - float(j + 1) / float(stacks_);
    GL->glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i <= slices_; ++i) {
      const double phi = phiStart + i * stepH;
      const float u = float(i) / float(slices_);
      const TAffineVector3f p1 = SpherePoint(theta1, phi), p2 = SpherePoint(theta2, phi);
      EmitVertex(Negated(p1, inside), u, v1, p1);
      EmitVertex(Negated(p2, inside), u, v2, p2);
    }
    GL->glEnd();
  }
  if (bottom_ > -90 && bottomCap_ != ctNone) EmitCap(false, inside, thetaBottom, stepH);
  GL->glPopMatrix();
  if (inside) states.FlipFrontFace();
  states.PopAttrib();
}

}  // namespace kv
