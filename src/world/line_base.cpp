// The line base.
#include "world/line_base.h"

#include "core/gl/gl_binding.h"
#include "core/gl/state_cache.h"
#include "world/geometry_property.h"

namespace kv {

// Keeps a line's colour, stipple, width and smoothing, and applies them to GL for the time of a
// drawing. The setters only store values and invalidate the geometry; SetupLineStyle turns them
// into GL state after a push, and RestoreLineStyle pops it, so the two calls must be paired around
// the drawing.
KV_REGISTER_CLASS(TGLLineBase, TGLImmaterialSceneObject)

TGLLineBase::TGLLineBase(TComponent* owner)
    : TGLImmaterialSceneObject(owner), lineColor_(std::make_unique<TGLColor>(this, TVector4f{1, 1, 1, 1})) {}

TGLLineBase::~TGLLineBase() = default;

void TGLLineBase::SetLineColor(const TGLColor* color) {
  // Passing the object's own colour skips the copy, yet the geometry is still invalidated.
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

void TGLLineBase::SetupLineStyle(TGLStateCache& states) {
  // The push must come before the changes below, or RestoreLineStyle would not undo them.
  states.PushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);  // 0x6005
  states.ForceState(stLighting, false);
  bool blending = false;
  // Stipple, smoothing and translucency can each ask for blending; the flag lets only the first
  // request touch GL.
  const auto blend = [&blending, &states] {
    if (blending) return;
    states.ForceState(stBlend, true);
    GL->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    blending = true;
  };
  if (linePattern_ != 0xFFFF) {
    states.ForceState(stLineStipple, true);
    GL->glLineStipple(1, linePattern_);
    blend();
  }
  states.ForceState(stLineSmooth, antiAliased_);
  if (antiAliased_) blend();
  GL->glLineWidth(lineWidth_);
  if (lineColor_->Alpha() != 1) {
    blend();
    GL->glColor4fv(lineColor_->ColorAddress());
  } else {
    // Three components are enough here, since glColor3fv sets alpha to 1.
    GL->glColor3fv(lineColor_->ColorAddress());
  }
}

void TGLLineBase::RestoreLineStyle(TGLStateCache& states) { states.PopAttrib(); }

}  // namespace kv
