// TGLDisk: a flat disk, ring or ring sector in the local XY plane facing +Z, drawn by a GLU
// partial disk through the display list.
#pragma once
#include "world/geometry_property.h"
#include "world/quadric_object.h"

namespace kv {

class TGLDisk : public TGLQuadricObject {
  KV_CLASS(TGLDisk)
public:
  using TGLQuadricObject::TGLQuadricObject;

  // Every setter stores and invalidates the geometry only when the value differs.
  float InnerRadius() const { return innerRadius_; }
  void SetInnerRadius(float v) { StoreAndInvalidate(*this, innerRadius_, v); }
  float OuterRadius() const { return outerRadius_; }
  void SetOuterRadius(float v) { StoreAndInvalidate(*this, outerRadius_, v); }
  int Slices() const { return slices_; }
  void SetSlices(int v) { StoreAndInvalidate(*this, slices_, v); }
  // Concentric rings.
  int Loops() const { return loops_; }
  void SetLoops(int v) { StoreAndInvalidate(*this, loops_, v); }
  // The sector in degrees, counted from +Y towards +X as GLU counts it.
  float StartAngle() const { return startAngle_; }
  void SetStartAngle(float v) { StoreAndInvalidate(*this, startAngle_, v); }
  float SweepAngle() const { return sweepAngle_; }
  void SetSweepAngle(float v) { StoreAndInvalidate(*this, sweepAngle_, v); }

  // All six properties, then the quadric settings.
  void Assign(const TPersistent* source) override;
  // (|OuterRadius|, |OuterRadius|, 0).
  TVector4f HalfExtentsUnscaled() override;
  // Against the full ring (the sector does not matter), from either side; the normal is the
  // disk's world direction.
  bool IntersectRay(const TVector4f& rayStart, const TVector4f& rayVector,
                    TVector4f* intersectPoint = nullptr, TVector4f* intersectNormal = nullptr) override;
  void EmitGeometry(TRenderContextInfo& rci) override;

private:
  float innerRadius_ = 0, outerRadius_ = 0.5f;
  int slices_ = 16, loops_ = 2;
  float startAngle_ = 0, sweepAngle_ = 360;
};

}  // namespace kv
