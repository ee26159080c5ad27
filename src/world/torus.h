// TGLTorus: the ring primitive, a tube of circular section swept around the local Z axis, drawn
// as quad strips of its own through the display list. Its ray test is exact (a quartic).
#pragma once
#include "core/scene/scene_object_kinds.h"
#include "world/geometry_property.h"

namespace kv {

class TGLTorus : public TGLSceneObject {
  KV_CLASS(TGLTorus)
public:
  using TGLSceneObject::TGLSceneObject;

  // Radius of the ring's centre line and of the tube; stored and invalidated when they differ.
  float MajorRadius() const { return majorRadius_; }
  void SetMajorRadius(float v) { StoreAndInvalidate(*this, majorRadius_, v); }
  float MinorRadius() const { return minorRadius_; }
  void SetMinorRadius(float v) { StoreAndInvalidate(*this, minorRadius_, v); }
  // Segments around the ring (at least 2) and around the tube (at least 3).
  unsigned Rings() const { return rings_; }
  void SetRings(unsigned v);
  unsigned Sides() const { return sides_; }
  void SetSides(unsigned v);

  // (|R| + |r|, |R| + |r|, |r|).
  TVector4f HalfExtentsUnscaled() override;
  // The nearest hit ahead of the start; the normal points from the ring's centre line to the hit
  // and is not normalised (its length is about MinorRadius).
  bool IntersectRay(const TVector4f& rayStart, const TVector4f& rayVector,
                    TVector4f* intersectPoint = nullptr, TVector4f* intersectNormal = nullptr) override;
  // One closed quad strip per ring segment, texture u along the ring and v around the tube.
  void EmitGeometry(TRenderContextInfo& rci) override;

private:
  float majorRadius_ = 0.4f, minorRadius_ = 0.1f;
  unsigned rings_ = 25, sides_ = 15;
};

}  // namespace kv
