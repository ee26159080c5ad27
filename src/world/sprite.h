// TGLSprite: a rectangle that always faces the camera (a billboard), rotated in the screen plane,
// optionally mirrored, with its own material alpha.
#pragma once
#include "core/scene/scene_object_kinds.h"

namespace kv {

class TGLSprite : public TGLSceneObject {
  KV_CLASS(TGLSprite)
public:
  explicit TGLSprite(TComponent* owner = nullptr);

  // Width, Height and Rotation signal a redraw only when the value differs.
  float Width() const { return width_; }
  void SetWidth(float v);
  float Height() const { return height_; }
  void SetHeight(float v);
  // Degrees, in the screen plane.
  float Rotation() const { return rotation_; }
  void SetRotation(float v);
  // Diffuse alpha while drawing; stored clamped to [0, 1].
  float AlphaChannel() const { return alphaChannel_; }
  void SetAlphaChannel(float v);
  // The three switches signal on every write.
  bool NoZWrite() const { return noZWrite_; }
  void SetNoZWrite(bool v);
  // Swap the texture's s (MirrorU) or t (MirrorV) ends.
  bool MirrorU() const { return mirrorU_; }
  void SetMirrorU(bool v);
  bool MirrorV() const { return mirrorV_; }
  void SetMirrorV(bool v);

  // Size, rotation, alpha and NoZWrite (not the mirror flags).
  void Assign(const TPersistent* source) override;
  // A box holding the sprite in any facing about the vertical.
  TVector4f HalfExtentsUnscaled() override;
  void EmitGeometry(TRenderContextInfo& rci) override;

private:
  void SetSignalled(float& field, float value);
  float width_ = 1, height_ = 1, rotation_ = 0, alphaChannel_ = 1;
  bool noZWrite_ = false, mirrorU_ = false, mirrorV_ = false;
};

}  // namespace kv
