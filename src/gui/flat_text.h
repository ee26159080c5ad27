// TGLFlatText: a text drawn with a bitmap font in the plane of its own scene object, one text
// pixel a unit of local space, y up.
#pragma once
#include <memory>
#include <string>

#include "core/material/gl_color.h"
#include "core/scene/scene_object_kinds.h"
#include "gui/bitmap_font.h"

namespace kv {

enum TGLFlatTextOption : unsigned { ftoTwoSided = 1 };
using TGLFlatTextOptions = unsigned;

class TGLFlatText : public TGLImmaterialSceneObject {
  KV_CLASS(TGLFlatText)
public:
  explicit TGLFlatText(TComponent* owner = nullptr);
  ~TGLFlatText() override;

  TGLCustomBitmapFont* BitmapFont() const { return font_; }
  // Leaves the old font's users, joins the new one's (with free notification).
  void SetBitmapFont(TGLCustomBitmapFont* font);
  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  TGLTextLayout Layout() const { return layout_; }
  void SetLayout(TGLTextLayout layout);
  TGLColor* ModulateColor() const { return modulateColor_.get(); }
  void SetModulateColor(const TGLColor* color) { modulateColor_->Assign(color); }
  TGLFlatTextOptions Options() const { return options_; }
  void SetOptions(TGLFlatTextOptions options);

  // Font, text, alignment, layout, colour and options, then the scene-object properties.
  void Assign(const TPersistent* source) override;
  void Notification(TComponent* component, TOperation operation) override;
  void DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) override;

private:
  TGLCustomBitmapFont* font_ = nullptr;
  std::string text_;
  TAlignment alignment_ = taLeftJustify;
  TGLTextLayout layout_ = tlTop;
  std::unique_ptr<TGLColor> modulateColor_;
  TGLFlatTextOptions options_ = 0;
};

// Binds a text-drawing component to a font: leaves the old font's users and free notification,
// joins the new font's. Used by every object that holds a font reference.
void RebindFont(TGLUpdateAbleComponent* user, TGLCustomBitmapFont*& held, TGLCustomBitmapFont* font);

}  // namespace kv
