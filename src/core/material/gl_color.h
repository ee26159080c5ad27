// TGLColor: an RGBA colour that belongs to an engine object and tells it of every change.
#pragma once
#include "core/persist/update_able.h"
#include "core/math/vector_types.h"

namespace kv {

// Four floats red, green, blue, alpha, contiguous so that ColorAddress can go to OpenGL.
class TGLColor : public TGLUpdateAbleObject {
  KV_CLASS(TGLColor)
public:
  // (0, 0, 0, 1).
  explicit TGLColor(TPersistent* owner) : TGLUpdateAbleObject(owner) {}
  // The given colour, stored without signalling.
  TGLColor(TPersistent* owner, const TVector4f& color) : TGLUpdateAbleObject(owner), color_(color) {}
  // The given colour, stored without signalling, and the change handler.
  TGLColor(TPersistent* owner, const TVector4f& color, TNotifyEvent onChange);

  float Red() const { return color_.x; }
  float Green() const { return color_.y; }
  float Blue() const { return color_.z; }
  float Alpha() const { return color_.w; }
  // Store one component (0 red .. 3 alpha) and signal, only when it differs.
  void SetComponent(int index, float value);
  void SetRed(float v) { SetComponent(0, v); }
  void SetGreen(float v) { SetComponent(1, v); }
  void SetBlue(float v) { SetComponent(2, v); }
  void SetAlpha(float v) { SetComponent(3, v); }

  const TVector4f& Color() const { return color_; }
  // Store and signal.
  void SetColorVector(const TVector4f& color);
  void SetRGBA(float red, float green, float blue, float alpha) { SetColorVector({red, green, blue, alpha}); }
  // Red, green and blue of a packed platform colour (system colours resolved), alpha 1; signals.
  void SetFromTColor(uint32_t color);
  // Store without signalling.
  void SetInitialColor(const TVector4f& color) { color_ = color; }
  // The four components, for OpenGL.
  const float* ColorAddress() const { return &color_.x; }

  // "Color": the four floats, 16 bytes, always written; read back without a signal.
  void DefineProperties(TFiler& filer) override;
  // From another TGLColor: the four components, then a signal.
  void Assign(const TPersistent* source) override;
  // Tells the owner as TPartChange::Appearance: a scene object rebuilds its geometry, which may
  // hold the colour.
  void SignalChange(TObject* sender) override;

private:
  TVector4f color_{0, 0, 0, 1};
};

}  // namespace kv
