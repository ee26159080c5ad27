// TGLFrustrum: a truncated rectangular pyramid standing on the local XZ plane with its apex on the
// +Y axis, cut at Height, with any subset of its six faces. Its four sizes stream as the binary
// property "FrustrumSize" (little-endian singles ApexHeight, BaseDepth, BaseWidth, Height), written
// only when they differ from the defaults.
#pragma once
#include <vector>

#include "core/scene/scene_object_kinds.h"
#include "world/geometry_property.h"
#include "world/normal_direction.h"

namespace kv {

enum TFrustrumPart : unsigned char {
  fpTop = 1, fpBottom = 2, fpFront = 4, fpBack = 8, fpLeft = 16, fpRight = 32
};
using TFrustrumParts = unsigned char;  // a set of TFrustrumPart bits
constexpr TFrustrumParts kAllFrustrumParts = fpTop | fpBottom | fpFront | fpBack | fpLeft | fpRight;

class TGLFrustrum : public TGLSceneObject {
  KV_CLASS(TGLFrustrum)
public:
  using TGLSceneObject::TGLSceneObject;

  // The sizes ignore negative values. Height stays between 0 and ApexHeight: lowering the apex
  // below it lowers it, raising it above the apex raises the apex.
  float ApexHeight() const { return apexHeight_; }
  void SetApexHeight(float v);
  float BaseDepth() const { return baseDepth_; }
  void SetBaseDepth(float v);
  float BaseWidth() const { return baseWidth_; }
  void SetBaseWidth(float v);
  float Height() const { return height_; }
  void SetHeight(float v);
  TFrustrumParts Parts() const { return parts_; }
  void SetParts(TFrustrumParts v) { StoreAndInvalidate(*this, parts_, v); }
  // Flips the normals only.
  TNormalDirection NormalDirection() const { return normalDirection_; }
  void SetNormalDirection(TNormalDirection v) { StoreAndInvalidate(*this, normalDirection_, v); }

  // "FrustrumSize" after the scene object's own binary properties.
  void DefineProperties(TFiler& filer) override;
  // The four sizes, Parts and NormalDirection.
  void Assign(const TPersistent* source) override;
  // (BaseWidth/2, Height/2, BaseDepth/2): a box centred on the origin although the solid spans
  // y = 0 .. Height.
  TVector4f HalfExtentsUnscaled() override;
  // One quad block of the faces in Parts (front, back, left, right, top, bottom); no top face
  // when the cut is at the apex.
  void EmitGeometry(TRenderContextInfo& rci) override;

  // A face as drawn: its bit, normal (outward, or inward with ndInside) and corners with texture
  // coordinates.
  struct TFace {
    TFrustrumPart part;
    TAffineVector3f normal;
    TAffineVector3f corners[4];
    TTexPoint texCoords[4];
  };
  std::vector<TFace> Faces() const;

private:
  // Stores a size (not negative, differing) and keeps Height within the apex; true when stored.
  bool StoreSize(float& field, float v);

  float apexHeight_ = 1, baseDepth_ = 1, baseWidth_ = 1, height_ = 0.5f;
  TFrustrumParts parts_ = kAllFrustrumParts;
  TNormalDirection normalDirection_ = ndOutside;
};

}  // namespace kv
