// TGLPlane: a flat rectangle in the local XY plane facing +Z, drawn as one quad or as tiles,
// with a texture range that can be offset and scaled per tile.
#pragma once
#include "core/scene/scene_object_kinds.h"
#include "world/geometry_property.h"

namespace kv {

enum TPlaneStyle : unsigned char { psSingleQuad = 1, psTileTexture = 2 };
using TPlaneStyles = unsigned char;  // a set of TPlaneStyle bits

class TGLPlane : public TGLSceneObject {
  KV_CLASS(TGLPlane)
public:
  explicit TGLPlane(TComponent* owner = nullptr);

  // Every setter stores and invalidates the geometry only when the value differs.
  float Width() const { return width_; }
  void SetWidth(float v) { StoreAndInvalidate(*this, width_, v); }
  float Height() const { return height_; }
  void SetHeight(float v) { StoreAndInvalidate(*this, height_, v); }
  // Start of the texture range (with psTileTexture).
  float XOffset() const { return xOffset_; }
  void SetXOffset(float v) { StoreAndInvalidate(*this, xOffset_, v); }
  float YOffset() const { return yOffset_; }
  void SetYOffset(float v) { StoreAndInvalidate(*this, yOffset_, v); }
  // Texture range per tile; a value above 1 is stored as 1 (there is no lower bound).
  float XScope() const { return xScope_; }
  void SetXScope(float v);
  float YScope() const { return yScope_; }
  void SetYScope(float v);
  unsigned XTiles() const { return xTiles_; }
  void SetXTiles(unsigned v) { StoreAndInvalidate(*this, xTiles_, v); }
  unsigned YTiles() const { return yTiles_; }
  void SetYTiles(unsigned v) { StoreAndInvalidate(*this, yTiles_, v); }
  TPlaneStyles Style() const { return style_; }
  void SetStyle(TPlaneStyles v) { StoreAndInvalidate(*this, style_, v); }
  // Depth writes off while the plane draws; a plain field.
  bool NoZWrite = false;

  // Width and height.
  void Assign(const TPersistent* source) override;
  TVector4f HalfExtentsUnscaled() override;
  // Hits the rectangle from either side; the normal faces the side the ray comes from.
  bool IntersectRay(const TVector4f& rayStart, const TVector4f& rayVector,
                    TVector4f* intersectPoint = nullptr, TVector4f* intersectNormal = nullptr) override;
  // The rectangle's outline, whatever the light.
  std::unique_ptr<TGLSilhouette> BuildSilhouette(const TGLSilhouetteParameters& parameters) override;
  void EmitGeometry(TRenderContextInfo& rci) override;

private:
  void EmitTiles(float s0, float s1, float t0, float t1);

  float width_ = 1, height_ = 1;
  float xOffset_ = 0, yOffset_ = 0;
  float xScope_ = 1, yScope_ = 1;
  unsigned xTiles_ = 1, yTiles_ = 1;
  TPlaneStyles style_ = psSingleQuad | psTileTexture;
};

}  // namespace kv
