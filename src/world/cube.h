// TGLCube: the axis-aligned box primitive centred at the origin, any subset of its six faces,
// normals out or in, the full texture on every face. Its sizes stream as the binary property
// "CubeSize" (three little-endian singles), written only when a size is not 1.
#pragma once
#include "core/scene/scene_object_kinds.h"
#include "world/geometry_property.h"
#include "world/normal_direction.h"

namespace kv {

enum TCubePart : unsigned char {
  cpTop = 1, cpBottom = 2, cpFront = 4, cpBack = 8, cpLeft = 16, cpRight = 32
};
using TCubeParts = unsigned char;  // a set of TCubePart bits
constexpr TCubeParts kAllCubeParts = cpTop | cpBottom | cpFront | cpBack | cpLeft | cpRight;

class TGLCube : public TGLSceneObject {
  KV_CLASS(TGLCube)
public:
  explicit TGLCube(TComponent* owner = nullptr);

  // Every setter stores and invalidates the geometry only when the value differs.
  float CubeWidth() const { return size_.x; }
  void SetCubeWidth(float v) { StoreAndInvalidate(*this, size_.x, v); }
  float CubeHeight() const { return size_.y; }
  void SetCubeHeight(float v) { StoreAndInvalidate(*this, size_.y, v); }
  float CubeDepth() const { return size_.z; }
  void SetCubeDepth(float v) { StoreAndInvalidate(*this, size_.z, v); }
  // The faces drawn and taking part in the silhouette.
  TCubeParts Parts() const { return parts_; }
  void SetParts(TCubeParts v) { StoreAndInvalidate(*this, parts_, v); }
  TNormalDirection NormalDirection() const { return normalDirection_; }
  void SetNormalDirection(TNormalDirection v) { StoreAndInvalidate(*this, normalDirection_, v); }

  // "CubeSize" after the scene object's own binary properties.
  void DefineProperties(TFiler& filer) override;
  // Sizes, parts and normal direction, without notification.
  void Assign(const TPersistent* source) override;
  // Signed: a negative size gives a negative half extent.
  TVector4f HalfExtentsUnscaled() override;
  // Exact against the box (0.0001 of tolerance per size); a start inside never hits.
  bool IntersectRay(const TVector4f& rayStart, const TVector4f& rayVector,
                    TVector4f* intersectPoint = nullptr, TVector4f* intersectNormal = nullptr) override;
  std::unique_ptr<TGLSilhouette> BuildSilhouette(const TGLSilhouetteParameters& parameters) override;
  // One quad block holding the faces in Parts, each counter-clockwise seen from outside.
  void EmitGeometry(TRenderContextInfo& rci) override;

  // A face as drawn: its bit, outward normal and four corners with texture coordinates.
  struct TFace {
    TCubePart part;
    TAffineVector3f normal;
    TAffineVector3f corners[4];
    TTexPoint texCoords[4];
  };
  // The faces present in Parts, in drawing order (front, back, left, right, top, bottom), with the
  // cube's sizes.
  std::vector<TFace> Faces() const;

private:
  TAffineVector3f size_{1, 1, 1};
  TCubeParts parts_ = kAllCubeParts;
  TNormalDirection normalDirection_ = ndOutside;
};

}  // namespace kv
