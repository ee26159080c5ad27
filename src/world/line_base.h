// TGLLineBase: the base of objects drawn as lines in their own colour, without material: the
// colour, stipple pattern, width and smoothing, and the set-up and restore of that line style.
#pragma once
#include <cstdint>
#include <memory>

#include "core/material/gl_color.h"
#include "core/scene/scene_object_kinds.h"

namespace kv {

class TGLStateCache;

class TGLLineBase : public TGLImmaterialSceneObject {
  KV_CLASS(TGLLineBase)
public:
  // White lines, no stipple (0xFFFF), width 1, not smoothed.
  explicit TGLLineBase(TComponent* owner = nullptr);
  ~TGLLineBase() override;

  TGLColor* LineColor() const { return lineColor_.get(); }
  // Copies the colour and always invalidates the geometry.
  void SetLineColor(const TGLColor* color);
  // Stipple pattern; 0xFFFF draws solid lines. Invalidates when it differs.
  uint16_t LinePattern() const { return linePattern_; }
  void SetLinePattern(uint16_t pattern);
  float LineWidth() const { return lineWidth_; }
  void SetLineWidth(float width);
  bool AntiAliased() const { return antiAliased_; }
  void SetAntiAliased(bool antiAliased);

  // From another line base: the four line settings through their setters, nothing else; from any
  // other source the scene object's copy.
  void Assign(const TPersistent* source) override;

  // Pushes the colour-buffer, enable, current and line attributes and sets the line style:
  // lighting off, stipple, smoothing, width, colour, blending where the pattern, smoothing or a
  // translucent colour need it.
  void SetupLineStyle(TGLStateCache& states);
  // Pops what SetupLineStyle pushed.
  void RestoreLineStyle(TGLStateCache& states);

private:
  std::unique_ptr<TGLColor> lineColor_;
  uint16_t linePattern_ = 0xFFFF;
  float lineWidth_ = 1;
  bool antiAliased_ = false;
};

}  // namespace kv
