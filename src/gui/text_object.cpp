// TGLBitmapTextObject: the font binding and text properties shared by flat and HUD texts.
#include "gui/text_object.h"

namespace kv {

// Holds what flat and HUD texts share and keeps the font informed of who uses it. Font changes go
// through RebindFont, which pairs user registration with free notification; when the font dies
// first, Notification undoes the link instead.
KV_CLASS_IMPL(TGLBitmapTextObject, TGLImmaterialSceneObject)

void RebindFont(TGLUpdateAbleComponent* user, TGLCustomBitmapFont*& held, TGLCustomBitmapFont* font) {
  // Rebinding the same font does nothing, so a user is not removed and added again. Either side
  // may be null, which makes this serve for binding, swapping and releasing.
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

TGLBitmapTextObject::TGLBitmapTextObject(TComponent* owner)
    : TGLImmaterialSceneObject(owner),
      modulateColor_(std::make_unique<TGLColor>(this, TVector4f{1, 1, 1, 1})) {
  SetObjectStyle(ObjectStyle() | osDirectDraw | osNoVisibilityCulling);
}

// Uses RebindFont directly: the font must forget this user, but a dying object has no geometry to
// invalidate.
TGLBitmapTextObject::~TGLBitmapTextObject() { RebindFont(this, font_, nullptr); }

void TGLBitmapTextObject::SetBitmapFont(TGLCustomBitmapFont* font) {
  if (font == font_) return;
  RebindFont(this, font_, font);
  InvalidateGeometry();
}

void TGLBitmapTextObject::SetText(const std::string& text) {
  text_ = text;
  InvalidateGeometry();
}

void TGLBitmapTextObject::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  InvalidateGeometry();
}

void TGLBitmapTextObject::SetLayout(TGLTextLayout layout) {
  layout_ = layout;
  InvalidateGeometry();
}

void TGLBitmapTextObject::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLBitmapTextObject*>(source)) {
    // The font goes through its setter to keep the registration right; the other fields are copied
    // directly. A source of another type reaches only the base Assign.
    SetBitmapFont(other->font_);
    text_ = other->text_;
    alignment_ = other->alignment_;
    layout_ = other->layout_;
    modulateColor_->Assign(other->modulateColor_.get());
  }
  TGLImmaterialSceneObject::Assign(source);
}

void TGLBitmapTextObject::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component != nullptr && component == font_) {
    // The font is still usable enough here to drop this user; the pointer is cleared before the
    // base class is told.
    font_->RemoveUser(this);
    font_ = nullptr;
  }
  TGLImmaterialSceneObject::Notification(component, operation);
}

}  // namespace kv
