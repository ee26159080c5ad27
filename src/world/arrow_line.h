// TGLArrowLine: an arrow along the local Z axis: a shaft (BottomRadius at its foot, TopRadius at
// its head end) with a conical head at the top and optionally one at the bottom; the heads are
// stacked beyond the shaft's ends, centred on them, or included in the arrow's Height.
#pragma once
#include "world/cylinder_base.h"

namespace kv {

enum TArrowHeadStackingStyle : unsigned char { ahssStacked, ahssCentered, ahssIncluded };
enum TArrowLinePart : unsigned char { alLine = 1, alTopArrow = 2, alBottomArrow = 4 };
using TArrowLineParts = unsigned char;  // a set of TArrowLinePart bits

class TGLArrowLine : public TGLCylinderBase {
  KV_CLASS(TGLArrowLine)
public:
  // BottomRadius 0.1; the rest of the cylinder base's defaults.
  explicit TGLArrowLine(TComponent* owner = nullptr);

  // Every setter stores and invalidates the geometry only when the value differs.
  float TopRadius() const { return topRadius_; }
  void SetTopRadius(float v) { StoreAndInvalidate(*this, topRadius_, v); }
  float TopArrowHeadHeight() const { return topHeadHeight_; }
  void SetTopArrowHeadHeight(float v) { StoreAndInvalidate(*this, topHeadHeight_, v); }
  float TopArrowHeadRadius() const { return topHeadRadius_; }
  void SetTopArrowHeadRadius(float v) { StoreAndInvalidate(*this, topHeadRadius_, v); }
  float BottomArrowHeadHeight() const { return bottomHeadHeight_; }
  void SetBottomArrowHeadHeight(float v) { StoreAndInvalidate(*this, bottomHeadHeight_, v); }
  float BottomArrowHeadRadius() const { return bottomHeadRadius_; }
  void SetBottomArrowHeadRadius(float v) { StoreAndInvalidate(*this, bottomHeadRadius_, v); }
  TArrowHeadStackingStyle HeadStackingStyle() const { return headStackingStyle_; }
  void SetHeadStackingStyle(TArrowHeadStackingStyle v) { StoreAndInvalidate(*this, headStackingStyle_, v); }
  TArrowLineParts Parts() const { return parts_; }
  void SetParts(TArrowLineParts v) { StoreAndInvalidate(*this, parts_, v); }

  // Its own properties, then the cylinder base's.
  void Assign(const TPersistent* source) override;
  // The cylinder base's outline of a solid between BottomRadius ends, turned onto the arrow's Z axis.
  std::unique_ptr<TGLSilhouette> BuildSilhouette(const TGLSilhouetteParameters& parameters) override;
  // The heads (each closed by a disk, a ring around the shaft when there is one), then the shaft,
  // closed at an end without a head.
  void EmitGeometry(TRenderContextInfo& rci) override;

private:
  float topRadius_ = 0.1f;
  float topHeadHeight_ = 0.5f, topHeadRadius_ = 0.2f;
  float bottomHeadHeight_ = 0.5f, bottomHeadRadius_ = 0.2f;
  TArrowHeadStackingStyle headStackingStyle_ = ahssStacked;
  TArrowLineParts parts_ = alLine | alTopArrow;
};

}  // namespace kv
