// TGLPostEffect: a scene object that changes what has been drawn before it: it reads the frame
// back, changes every pixel by a preset (gray, negative, distort, noise, night vision, blur, or an
// application event) and draws the result back over the viewport.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "core/scene/base_scene_object.h"

namespace kv {

enum TGLPostEffectPreset : unsigned char {
  pepNone, pepGray, pepNegative, pepDistort, pepNoise, pepNightVision, pepBlur, pepCustom
};

struct TGLPostEffectColor {
  uint8_t r, g, b, a;
};
// The frame's pixels, rows from the bottom of the viewport upward.
using TGLPostEffectBuffer = std::vector<TGLPostEffectColor>;

// Changes the buffer in place (sender, render context, buffer).
using TGLOnCustomPostEffectEvent =
    std::function<void(TObject* sender, TRenderContextInfo& rci, TGLPostEffectBuffer& buffer)>;

class TGLPostEffect : public TGLBaseSceneObject {
  KV_CLASS(TGLPostEffect)
public:
  explicit TGLPostEffect(TComponent* owner = nullptr);

  TGLPostEffectPreset Preset() const { return preset_; }
  void SetPreset(TGLPostEffectPreset preset) { preset_ = preset; }
  TGLOnCustomPostEffectEvent OnCustomEffect;
  // The buffer of the last frame (kept between frames, resized with the pixel count).
  const TGLPostEffectBuffer& Buffer() const { return buffer_; }

  // The scene-object copy, then the preset.
  void Assign(const TPersistent* source) override;
  // Unless colour output is off, picking or pepNone: read back, apply the preset, draw back;
  // then the children when asked.
  void DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) override;

  // The presets over a buffer of `width` pixels a row. Each changes red, green and blue and keeps
  // alpha; distort and night vision take their source pixels from inside the buffer only.
  static void MakeGray(TGLPostEffectBuffer& buffer);
  static void MakeNegative(TGLPostEffectBuffer& buffer);
  void MakeDistort(TGLPostEffectBuffer& buffer);
  void MakeNoise(TGLPostEffectBuffer& buffer);
  void MakeNightVision(TGLPostEffectBuffer& buffer);
  static void MakeBlur(TGLPostEffectBuffer& buffer, int width);
  // Fires OnCustomEffect.
  virtual void CustomEffect(TRenderContextInfo& rci, TGLPostEffectBuffer& buffer);
  // Applies `preset` to the buffer (pepNone leaves it); an unknown value fails the assertion
  // "Error: unknown type!".
  void ApplyPreset(TGLPostEffectPreset preset, TRenderContextInfo& rci, TGLPostEffectBuffer& buffer,
                   int width);

private:
  // A uniform random integer in 0 .. n - 1.
  uint32_t Random(uint32_t n);

  TGLPostEffectPreset preset_ = pepNone;
  TGLPostEffectBuffer buffer_;
  uint32_t randomState_ = 0x9E3779B9u;
};

}  // namespace kv
