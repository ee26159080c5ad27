// The plane.
#include "world/plane.h"

#include <cmath>

#include "core/gl/gl_binding.h"
#include "core/gl/tex_coord_routing.h"

namespace kv {

// Draws a rectangle centred on the local origin and answers ray hits, extents and silhouettes from
// the same width and height. EmitGeometry first works out the texture range for the whole plane,
// then sends it as one quad or lets EmitTiles divide it among rows of strips.
KV_REGISTER_CLASS(TGLPlane, TGLSceneObject)

TGLPlane::TGLPlane(TComponent* owner) : TGLSceneObject(owner) {
  SetObjectStyle(ObjectStyle() | osDirectDraw);
}

void TGLPlane::SetXScope(float v) {
  if (v == xScope_) return;
  // The test above sees the value before the clamp, so writing 2 over a stored 1 stores 1 again
  // and still invalidates.
  xScope_ = v > 1 ? 1 : v;
  InvalidateGeometry();
}

void TGLPlane::SetYScope(float v) {
  if (v == yScope_) return;
  yScope_ = v > 1 ? 1 : v;
  InvalidateGeometry();
}

void TGLPlane::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLPlane*>(source)) {
    width_ = other->width_;
    height_ = other->height_;
  }
  TGLSceneObject::Assign(source);
}

TVector4f TGLPlane::HalfExtentsUnscaled() {
  return {std::fabs(width_) * 0.5f, std::fabs(height_) * 0.5f, 0, 0};
}

bool TGLPlane::IntersectRay(const TVector4f& rayStart, const TVector4f& rayVector,
                            TVector4f* intersectPoint, TVector4f* intersectNormal) {
  const TVector4f p = WorldToLocal(rayStart), v = WorldToLocal(rayVector);
  const bool fromFront = p.z >= 0;
  // Written as negated comparisons so that a parallel ray (v.z of 0) and a NaN are rejected along
  // with rays leading away. This also keeps the division below from having a zero divisor.
  if (fromFront ? !(v.z < 0) : !(v.z > 0)) return false;
  // The signs of p.z and v.z differ here, so k is zero or negative and subtracting it moves
  // forward along the ray. From (0, 0, 2) along (0.1, 0, -1), k is -2 and x is 0.2.
  const float k = p.z / v.z;
  const float x = p.x - k * v.x, y = p.y - k * v.y;
  if (!(std::fabs(x) <= width_ * 0.5f && std::fabs(y) <= height_ * 0.5f)) return false;
  if (intersectNormal) {
    const TVector4f d = AbsoluteDirection();
    *intersectNormal = fromFront ? d : TVector4f{-d.x, -d.y, -d.z, -d.w};
  }
  if (intersectPoint) *intersectPoint = LocalToWorld({x, y, 0, 1});
  return true;
}

std::unique_ptr<TGLSilhouette> TGLPlane::BuildSilhouette(const TGLSilhouetteParameters& parameters) {
  const float hw = width_ * 0.5f, hh = height_ * 0.5f;
  auto silhouette = std::make_unique<TGLSilhouette>();
  silhouette->Vertices = {{hw, hh, 0, 1}, {hw, -hh, 0, 1}, {-hw, -hh, 0, 1}, {-hw, hh, 0, 1}};
  // Index pairs, one per edge, with the last pair closing the outline. The two cap triangles share
  // the diagonal from 0 to 2.
  silhouette->Indices = {0, 1, 1, 2, 2, 3, 3, 0};
  if (parameters.CappingRequired) silhouette->CapIndices = {0, 1, 2, 2, 3, 0};
  return silhouette;
}

void TGLPlane::EmitGeometry(TRenderContextInfo& rci) {
  (void)rci;
  GL->glNormal3f(0, 0, 1);
  float s0 = 0, s1 = xScope_, t0 = 0, t1 = yScope_;
  if (style_ & psTileTexture) {
    s0 = xOffset_;
    // With 4 tiles, scope 0.5 and offset 0.25 the range runs from 0.25 to 2.25, which EmitTiles
    // cuts into steps of 0.5 per tile.
    s1 = float(xTiles_) * xScope_ + xOffset_;
    t0 = yOffset_;
    t1 = float(yTiles_) * yScope_ + yOffset_;
  }
  if (NoZWrite) GL->glDepthMask(GL_FALSE);
  if (style_ & psSingleQuad) {
    const float hw = width_ * 0.5f, hh = height_ * 0.5f;
    GL->glBegin(GL_QUADS);
    XGL.glTexCoord2f(s1, t1);
    GL->glVertex2f(hw, hh);
    XGL.glTexCoord2f(s0, t1);
    GL->glVertex2f(-hw, hh);
    XGL.glTexCoord2f(s0, t0);
    GL->glVertex2f(-hw, -hh);
    XGL.glTexCoord2f(s1, t0);
    GL->glVertex2f(hw, -hh);
    GL->glEnd();
  } else {
    EmitTiles(s0, s1, t0, t1);
  }
  if (NoZWrite) GL->glDepthMask(GL_TRUE);
}

// One strip per row of tiles; a zero tile count draws nothing.
void TGLPlane::EmitTiles(float s0, float s1, float t0, float t1) {
  // The counts are divisors below.
  if (xTiles_ == 0 || yTiles_ == 0) return;
  const float hw = width_ * 0.5f, hh = height_ * 0.5f;
  const float ds = (s1 - s0) / float(xTiles_), dt = (t1 - t0) / float(yTiles_);
  const float dx = width_ / float(xTiles_), dy = height_ / float(yTiles_);
  float y = -hh, t = t0;
  for (unsigned r = 0; r < yTiles_; ++r) {
    // Computed from the row number rather than summed up, so rounding does not build up. The next
    // row reuses y2 and t2 as its lower edge, which leaves no gap between strips.
    const float y2 = float(r + 1) * dy - hh, t2 = t0 + float(r + 1) * dt;
    GL->glBegin(GL_TRIANGLE_STRIP);
    for (unsigned c = 0; c <= xTiles_; ++c) {
      const float s = s0 + float(c) * ds, x = float(c) * dx - hw;
      XGL.glTexCoord2f(s, t2);
      GL->glVertex2f(x, y2);
      XGL.glTexCoord2f(s, t);
      GL->glVertex2f(x, y);
    }
    GL->glEnd();
    y = y2;
    t = t2;
  }
}

}  // namespace kv
