// TGLCylinder: a cylinder or truncated cone about the local Y axis with separate top and bottom
// radii, optional caps, and the local origin at its centre, top or bottom.
#pragma once
#include "world/cylinder_base.h"

namespace kv {

enum TCylinderPart : unsigned char { cySides = 1, cyBottom = 2, cyTop = 4 };
using TCylinderParts = unsigned char;  // a set of TCylinderPart bits
// Where the local origin lies on the axis.
enum TCylinderAlignment : unsigned char { caCenter, caTop, caBottom };

class TGLCylinder : public TGLCylinderBase {
  KV_CLASS(TGLCylinder)
public:
  using TGLCylinderBase::TGLCylinderBase;

  // Every setter stores and invalidates the geometry only when the value differs.
  float TopRadius() const { return topRadius_; }
  void SetTopRadius(float v) { StoreAndInvalidate(*this, topRadius_, v); }
  TCylinderParts Parts() const { return parts_; }
  void SetParts(TCylinderParts v) { StoreAndInvalidate(*this, parts_, v); }
  TCylinderAlignment Alignment() const { return alignment_; }
  void SetAlignment(TCylinderAlignment v) { StoreAndInvalidate(*this, alignment_, v); }

  float TopRadiusValue() const override { return topRadius_; }
  // Parts and TopRadius (not Alignment), then the cylinder base.
  void Assign(const TPersistent* source) override;
  // (r, Height/2, r) with r the larger absolute radius, centred whatever the alignment.
  TVector4f HalfExtentsUnscaled() override;
  // Against a straight cylinder of radius TopRadius between the planes of the alignment: the cap
  // met first when it is a part and the ray crosses it inside the radius, else the nearest side
  // point between the planes. The side normal is (x, 0, z) of the hit, not normalised.
  bool IntersectRay(const TVector4f& rayStart, const TVector4f& rayVector,
                    TVector4f* intersectPoint = nullptr, TVector4f* intersectNormal = nullptr) override;
  // Sides, top disk, bottom disk, in that order.
  void EmitGeometry(TRenderContextInfo& rci) override;

  // The local heights of the bottom and the top for the alignment.
  float BottomY() const;
  float TopY() const { return BottomY() + Height(); }

private:
  float topRadius_ = 0.5f;
  TCylinderParts parts_ = cySides | cyBottom | cyTop;
  TCylinderAlignment alignment_ = caCenter;
};

}  // namespace kv
