// The base of scene objects that draw a text with a bitmap font (flat text, HUD text): the font
// reference with its user registration and free notification, the text, its alignment and layout
// around the anchor, and the colour.
#pragma once
#include <memory>
#include <string>

#include "core/material/gl_color.h"
#include "core/scene/scene_object_kinds.h"
#include "gui/bitmap_font.h"

namespace kv {

class TGLBitmapTextObject : public TGLImmaterialSceneObject {
  KV_CLASS(TGLBitmapTextObject)
public:
  // Direct drawing, never culled, white text, no font.
  explicit TGLBitmapTextObject(TComponent* owner = nullptr);
  ~TGLBitmapTextObject() override;

  TGLCustomBitmapFont* BitmapFont() const { return font_; }
  // Leaves the old font's users, joins the new one's (with free notification).
  void SetBitmapFont(TGLCustomBitmapFont* font);
  const std::string& Text() const { return text_; }
  // Setters store (also an unchanged value) and invalidate the geometry.
  void SetText(const std::string& text);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  TGLTextLayout Layout() const { return layout_; }
  void SetLayout(TGLTextLayout layout);
  TGLColor* ModulateColor() const { return modulateColor_.get(); }
  void SetModulateColor(const TGLColor* color) { modulateColor_->Assign(color); }

  // Font, text, alignment, layout and colour, then the scene-object properties.
  void Assign(const TPersistent* source) override;
  void Notification(TComponent* component, TOperation operation) override;

protected:
  // True when there is something to draw: a font and a text.
  bool HasText() const { return font_ && !text_.empty(); }

private:
  TGLCustomBitmapFont* font_ = nullptr;
  std::string text_;
  TAlignment alignment_ = taLeftJustify;
  TGLTextLayout layout_ = tlTop;
  std::unique_ptr<TGLColor> modulateColor_;
};

// Binds a text-drawing component to a font: leaves the old font's users and free notification,
// joins the new font's. Used by every object that holds a font reference.
void RebindFont(TGLUpdateAbleComponent* user, TGLCustomBitmapFont*& held, TGLCustomBitmapFont* font);

}  // namespace kv
