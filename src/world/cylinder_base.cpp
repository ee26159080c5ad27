// The cylinder base.
#include "world/cylinder_base.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/gl/gl_binding.h"
#include "mesh/connectivity.h"
#include "world/glu_quadric.h"

namespace kv {

KV_CLASS_IMPL(TGLCylinderBase, TGLQuadricObject)

void TGLCylinderBase::SetLoops(int v) {
  if (v > 0) StoreAndInvalidate(*this, loops_, v);
}

void TGLCylinderBase::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLCylinderBase*>(source)) {
    bottomRadius_ = other->bottomRadius_;
    slices_ = other->slices_;
    stacks_ = other->stacks_;
    loops_ = other->loops_;
    height_ = other->height_;
  }
  TGLQuadricObject::Assign(source);
}

void TGLCylinderBase::DrawAlongY(float baseY, const std::function<void(GLUquadric*)>& draw) const {
  const TGLUQuadric quadric = NewGLUQuadric();
  ApplyQuadricSettings(quadric.get());
  GL->glPushMatrix();
  GL->glRotatef(-90, 1, 0, 0);
  GL->glTranslatef(0, 0, baseY);
  draw(quadric.get());
  GL->glPopMatrix();
}

std::unique_ptr<TGLSilhouette> TGLCylinderBase::BuildSilhouette(const TGLSilhouetteParameters& parameters) {
  TConnectivity connectivity(true);
  const int n = std::max(slices_, 5);
  const float step = float(2 * M_PI / n), h = height_ / 2, bottom = bottomRadius_, top = TopRadiusValue();
  const TAffineVector3f bottomCentre{0, -h, 0}, topCentre{0, h, 0};
  // The last segment ends on the first one's exact points, so that the ring closes and every edge
  // is shared by two faces; triangles that collapse (all of a cone's top ones) are left out, as
  // they would take the place of real neighbours in the edge table.
  auto rim = [&](int i, float radius, float y) {
    const float a = float(i % n) * step;
    return TAffineVector3f{radius * std::sin(a), y, radius * std::cos(a)};
  };
  for (int i = 0; i < n; ++i) {
    const TAffineVector3f b1 = rim(i, bottom, -h), b2 = rim(i + 1, bottom, -h);
    const TAffineVector3f u1 = rim(i, top, h), u2 = rim(i + 1, top, h);
    for (const auto& [p1, p2, p3] : {std::array{u1, b1, b2}, std::array{u2, u1, b2},
                                     std::array{bottomCentre, b2, b1}, std::array{u1, u2, topCentre}})
      if (p1 != p2 && p2 != p3 && p3 != p1) connectivity.AddTriangleByPositions(p1, p2, p3);
  }
  std::unique_ptr<TGLSilhouette> silhouette;
  connectivity.MakeSilhouette(parameters, silhouette, false);
  return silhouette;
}

}  // namespace kv
