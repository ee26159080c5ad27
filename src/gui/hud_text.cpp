// TGLHUDText: font binding and screen-space drawing.
#include "gui/hud_text.h"

#include "core/gl/gl_binding.h"
#include "core/gl/render_context_info.h"
#include "core/gl/state_cache.h"
#include "gui/flat_text.h"
#include "gui/screen_space.h"

namespace kv {

KV_REGISTER_CLASS(TGLHUDText, TGLImmaterialSceneObject)

TGLHUDText::TGLHUDText(TComponent* owner)
    : TGLImmaterialSceneObject(owner),
      modulateColor_(std::make_unique<TGLColor>(this, TVector4f{1, 1, 1, 1})) {
  SetObjectStyle(ObjectStyle() | osDirectDraw | osNoVisibilityCulling);
}

TGLHUDText::~TGLHUDText() { RebindFont(this, font_, nullptr); }

void TGLHUDText::SetBitmapFont(TGLCustomBitmapFont* font) {
  if (font == font_) return;
  RebindFont(this, font_, font);
  InvalidateGeometry();
}

void TGLHUDText::SetText(const std::string& text) {
  text_ = text;
  InvalidateGeometry();
}

void TGLHUDText::SetRotation(float degrees) {
  rotation_ = degrees;
  InvalidateGeometry();
}

void TGLHUDText::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  InvalidateGeometry();
}

void TGLHUDText::SetLayout(TGLTextLayout layout) {
  layout_ = layout;
  InvalidateGeometry();
}

void TGLHUDText::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component == font_) {
    font_->RemoveUser(this);
    font_ = nullptr;
  }
  TGLImmaterialSceneObject::Notification(component, operation);
}

void TGLHUDText::DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) {
  if (drawSelf && font_ && !text_.empty()) {
    if (rci.glStates) rci.glStates->ApplyPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    const float d = ScreenScale(rci);
    const TVector4f position = Position()->AsVector();
    BeginScreenSpace(rci, position.x, position.y, position.z, rotation_, d * Scale()->X(), d * Scale()->Y());
    GL->glPushAttrib(GL_ENABLE_BIT);
    GL->glDisable(GL_DEPTH_TEST);
    try {
      font_->DrawText(rci, text_, alignment_, layout_, modulateColor_->Color());
    } catch (...) {
      GL->glPopAttrib();
      EndScreenSpace();
      throw;
    }
    GL->glPopAttrib();
    EndScreenSpace();
  }
  if (drawChildren) DrawChildren(0, ChildCount() - 1, rci);
}

}  // namespace kv
