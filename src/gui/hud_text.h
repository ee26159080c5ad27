// TGLHUDText: a text in a bitmap font drawn over the 3D view, anchored at its Position in
// viewport pixels from the top-left corner; Scale x and y enlarge the glyphs. Lines run down.
#pragma once
#include <memory>
#include <string>

#include "core/material/gl_color.h"
#include "core/scene/scene_object_kinds.h"
#include "gui/bitmap_font.h"

namespace kv {

class TGLHUDText : public TGLImmaterialSceneObject {
  KV_CLASS(TGLHUDText)
public:
  explicit TGLHUDText(TComponent* owner = nullptr);
  ~TGLHUDText() override;

  TGLCustomBitmapFont* BitmapFont() const { return font_; }
  void SetBitmapFont(TGLCustomBitmapFont* font);
  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);
  // Degrees counter-clockwise on screen about the anchor.
  float Rotation() const { return rotation_; }
  void SetRotation(float degrees);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  TGLTextLayout Layout() const { return layout_; }
  void SetLayout(TGLTextLayout layout);
  TGLColor* ModulateColor() const { return modulateColor_.get(); }
  void SetModulateColor(const TGLColor* color) { modulateColor_->Assign(color); }

  void Notification(TComponent* component, TOperation operation) override;
  // Drawn in every pass, picking included; the children after.
  void DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) override;

private:
  TGLCustomBitmapFont* font_ = nullptr;
  std::string text_;
  float rotation_ = 0;
  TAlignment alignment_ = taLeftJustify;
  TGLTextLayout layout_ = tlTop;
  std::unique_ptr<TGLColor> modulateColor_;
};

}  // namespace kv
