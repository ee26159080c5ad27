// TGLAnnulus: a thick tube about the local Y axis, centred on the origin, with outer and inner
// walls (each with its own top and bottom radius) and ring-shaped caps.
#pragma once
#include "world/cylinder_base.h"

namespace kv {

enum TAnnulusPart : unsigned char { anInnerSides = 1, anOuterSides = 2, anBottom = 4, anTop = 8 };
using TAnnulusParts = unsigned char;  // a set of TAnnulusPart bits

class TGLAnnulus : public TGLCylinderBase {
  KV_CLASS(TGLAnnulus)
public:
  using TGLCylinderBase::TGLCylinderBase;

  // Every setter stores and invalidates the geometry only when the value differs. BottomRadius
  // (of the base) is the outer bottom radius.
  float BottomInnerRadius() const { return bottomInnerRadius_; }
  void SetBottomInnerRadius(float v) { StoreAndInvalidate(*this, bottomInnerRadius_, v); }
  float TopInnerRadius() const { return topInnerRadius_; }
  void SetTopInnerRadius(float v) { StoreAndInvalidate(*this, topInnerRadius_, v); }
  // The outer top radius.
  float TopRadius() const { return topRadius_; }
  void SetTopRadius(float v) { StoreAndInvalidate(*this, topRadius_, v); }
  TAnnulusParts Parts() const { return parts_; }
  void SetParts(TAnnulusParts v) { StoreAndInvalidate(*this, parts_, v); }

  // Parts and the four radii, then the cylinder base.
  void Assign(const TPersistent* source) override;
  // (r, Height/2, r) with r the larger absolute outer radius.
  TVector4f HalfExtentsUnscaled() override;
  // Against a straight tube between TopInnerRadius and TopRadius: the cap ring met first when it is
  // a part, else the nearest wall point between the caps' planes, else the far cap ring.
  bool IntersectRay(const TVector4f& rayStart, const TVector4f& rayVector,
                    TVector4f* intersectPoint = nullptr, TVector4f* intersectNormal = nullptr) override;
  // Outer wall, top ring, then (facing the other way) bottom ring and inner wall.
  void EmitGeometry(TRenderContextInfo& rci) override;

private:
  float bottomInnerRadius_ = 0.3f, topInnerRadius_ = 0.3f, topRadius_ = 0.5f;
  TAnnulusParts parts_ = anInnerSides | anOuterSides | anBottom | anTop;
};

}  // namespace kv
