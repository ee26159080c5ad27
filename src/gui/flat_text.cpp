// TGLFlatText: font binding and drawing in the object's own plane.
#include "gui/flat_text.h"

#include "core/gl/gl_binding.h"
#include "core/gl/render_context_info.h"
#include "core/gl/state_cache.h"

namespace kv {

KV_REGISTER_CLASS(TGLFlatText, TGLImmaterialSceneObject)

void RebindFont(TGLUpdateAbleComponent* user, TGLCustomBitmapFont*& held, TGLCustomBitmapFont* font) {
  if (font == held) return;
  if (held) {
    held->RemoveFreeNotification(user);
    held->RemoveUser(user);
  }
  held = font;
  if (held) {
    held->AddUser(user);
    held->FreeNotification(user);
  }
}

TGLFlatText::TGLFlatText(TComponent* owner)
    : TGLImmaterialSceneObject(owner),
      modulateColor_(std::make_unique<TGLColor>(this, TVector4f{1, 1, 1, 1})) {
  SetObjectStyle(ObjectStyle() | osDirectDraw | osNoVisibilityCulling);
}

TGLFlatText::~TGLFlatText() { RebindFont(this, font_, nullptr); }

void TGLFlatText::SetBitmapFont(TGLCustomBitmapFont* font) {
  if (font == font_) return;
  RebindFont(this, font_, font);
  InvalidateGeometry();
}

void TGLFlatText::SetText(const std::string& text) {
  text_ = text;
  InvalidateGeometry();
}

void TGLFlatText::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  InvalidateGeometry();
}

void TGLFlatText::SetLayout(TGLTextLayout layout) {
  layout_ = layout;
  InvalidateGeometry();
}

void TGLFlatText::SetOptions(TGLFlatTextOptions options) {
  if (options == options_) return;
  options_ = options;
  InvalidateGeometry();
}

void TGLFlatText::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLFlatText*>(source)) {
    SetBitmapFont(other->font_);
    text_ = other->text_;
    alignment_ = other->alignment_;
    layout_ = other->layout_;
    modulateColor_->Assign(other->modulateColor_.get());
    options_ = other->options_;
  }
  TGLImmaterialSceneObject::Assign(source);
}

void TGLFlatText::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component == font_) {
    font_->RemoveUser(this);
    font_ = nullptr;
  }
  TGLImmaterialSceneObject::Notification(component, operation);
}

void TGLFlatText::DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) {
  if (drawSelf && font_ && !text_.empty()) {
    if (rci.glStates) rci.glStates->ApplyPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    GL->glPushAttrib(GL_ENABLE_BIT);
    const TVector4f& color = modulateColor_->Color();
    if (color.w != 1) {
      GL->glEnable(GL_BLEND);
      GL->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    if (options_ & ftoTwoSided) GL->glDisable(GL_CULL_FACE);
    try {
      font_->DrawText(rci, text_, alignment_, layout_, color);
    } catch (...) {
      GL->glPopAttrib();
      throw;
    }
    GL->glPopAttrib();
  }
  if (drawChildren) DrawChildren(0, ChildCount() - 1, rci);
}

}  // namespace kv
