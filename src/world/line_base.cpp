// The line base.
#include "world/line_base.h"

#include "core/gl/gl_binding.h"
#include "world/geometry_property.h"

namespace kv {

KV_REGISTER_CLASS(TGLLineBase, TGLImmaterialSceneObject)

TGLLineBase::TGLLineBase(TComponent* owner)
    : TGLImmaterialSceneObject(owner), lineColor_(std::make_unique<TGLColor>(this, TVector4f{1, 1, 1, 1})) {}

TGLLineBase::~TGLLineBase() = default;

void TGLLineBase::SetLineColor(const TGLColor* color) {
  if (color != lineColor_.get()) lineColor_->SetInitialColor(color->Color());
  InvalidateGeometry();
}

void TGLLineBase::SetLinePattern(uint16_t pattern) { StoreAndInvalidate(*this, linePattern_, pattern); }
void TGLLineBase::SetLineWidth(float width) { StoreAndInvalidate(*this, lineWidth_, width); }
void TGLLineBase::SetAntiAliased(bool antiAliased) { StoreAndInvalidate(*this, antiAliased_, antiAliased); }

void TGLLineBase::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLLineBase*>(source)) {
    SetLineColor(other->LineColor());
    SetLinePattern(other->linePattern_);
    SetLineWidth(other->lineWidth_);
    SetAntiAliased(other->antiAliased_);
    return;
  }
  TGLImmaterialSceneObject::Assign(source);
}

void TGLLineBase::SetupLineStyle() {
  GL->glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);  // 0x6005
  GL->glDisable(GL_LIGHTING);
  bool blending = false;
  const auto blend = [&blending] {
    if (blending) return;
    GL->glEnable(GL_BLEND);
    GL->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    blending = true;
  };
  if (linePattern_ != 0xFFFF) {
    GL->glEnable(GL_LINE_STIPPLE);
    GL->glLineStipple(1, linePattern_);
    blend();
  }
  if (antiAliased_) {
    GL->glEnable(GL_LINE_SMOOTH);
    blend();
  } else {
    GL->glDisable(GL_LINE_SMOOTH);
  }
  GL->glLineWidth(lineWidth_);
  if (lineColor_->Alpha() != 1) {
    blend();
    GL->glColor4fv(lineColor_->ColorAddress());
  } else {
    GL->glColor3fv(lineColor_->ColorAddress());
  }
}

void TGLLineBase::RestoreLineStyle() { GL->glPopAttrib(); }

}  // namespace kv
