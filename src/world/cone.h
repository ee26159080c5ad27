// TGLCone: a cone about the local Y axis, apex up, spanning y = -Height/2 .. Height/2, with its
// sides and its bottom disk as parts.
#pragma once
#include "world/cylinder_base.h"

namespace kv {

enum TConePart : unsigned char { coSides = 1, coBottom = 2 };
using TConeParts = unsigned char;  // a set of TConePart bits

class TGLCone : public TGLCylinderBase {
  KV_CLASS(TGLCone)
public:
  using TGLCylinderBase::TGLCylinderBase;

  TConeParts Parts() const { return parts_; }
  void SetParts(TConeParts v) { StoreAndInvalidate(*this, parts_, v); }

  float TopRadiusValue() const override { return 0; }
  // Parts, then the cylinder base.
  void Assign(const TPersistent* source) override;
  // (|BottomRadius|, Height/2, |BottomRadius|).
  TVector4f HalfExtentsUnscaled() override;
  void EmitGeometry(TRenderContextInfo& rci) override;

private:
  TConeParts parts_ = coSides | coBottom;
};

}  // namespace kv
