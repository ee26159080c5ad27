// TGLHUDText: a text in a bitmap font drawn over the 3D view, anchored at its Position in
// viewport pixels from the top-left corner; Scale x and y enlarge the glyphs. Lines run down.
#pragma once
#include "gui/text_object.h"

namespace kv {

class TGLHUDText : public TGLBitmapTextObject {
  KV_CLASS(TGLHUDText)
public:
  using TGLBitmapTextObject::TGLBitmapTextObject;
  // Degrees counter-clockwise on screen about the anchor; stored and invalidated.
  float Rotation() const { return rotation_; }
  void SetRotation(float degrees);
  // Drawn in every pass, picking included; the children after.
  void DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) override;

private:
  float rotation_ = 0;
};

}  // namespace kv
