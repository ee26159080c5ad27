// The sprite.
#include "world/sprite.h"

#include <algorithm>
#include <cmath>

#include "core/gl/gl_binding.h"
#include "core/gl/render_context_info.h"
#include "core/gl/state_cache.h"
#include "core/gl/tex_coord_routing.h"

namespace kv {

// Draws a textured quad in immediate mode, with corners computed at draw time from the current
// modelview matrix. The setters store a value and signal a change, and EmitGeometry reads the
// stored values at the next draw, so no vertices are kept between frames.
KV_REGISTER_CLASS(TGLSprite, TGLSceneObject)

TGLSprite::TGLSprite(TComponent* owner) : TGLSceneObject(owner) {
  SetObjectStyle(ObjectStyle() | osDirectDraw | osNoVisibilityCulling);
}

void TGLSprite::SetSignalled(float& field, float value) {
  if (field == value) return;
  field = value;
  SignalChange(this);
}

void TGLSprite::SetWidth(float v) { SetSignalled(width_, v); }
void TGLSprite::SetHeight(float v) { SetSignalled(height_, v); }
void TGLSprite::SetRotation(float v) { SetSignalled(rotation_, v); }

void TGLSprite::SetAlphaChannel(float v) {
  if (v == alphaChannel_) return;
  alphaChannel_ = std::clamp(v, 0.0f, 1.0f);
  SignalChange(this);
}

void TGLSprite::SetNoZWrite(bool v) {
  noZWrite_ = v;
  SignalChange(this);
}

void TGLSprite::SetMirrorU(bool v) {
  mirrorU_ = v;
  SignalChange(this);
}

void TGLSprite::SetMirrorV(bool v) {
  mirrorV_ = v;
  SignalChange(this);
}

void TGLSprite::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLSprite*>(source)) {
    width_ = other->width_;
    height_ = other->height_;
    rotation_ = other->rotation_;
    alphaChannel_ = other->alphaChannel_;
    noZWrite_ = other->noZWrite_;
  }
  TGLSceneObject::Assign(source);
}

TVector4f TGLSprite::HalfExtentsUnscaled() {
  const float w = std::fabs(width_) * 0.5f;
  return {w, std::fabs(height_) * 0.5f, w, 0};
}

namespace {
// Row `row` of the upper 3x3 part of a GL matrix (elements row, row + 4, row + 8), scaled to `length`.
TAffineVector3f MatrixRowScaledTo(const float* m, int row, float length) {
  // A row of the modelview's 3x3 part is an eye axis written in object coordinates. Normalising it
  // first means the matrix scale enters once, when GL transforms the corner. A zero row gives a
  // zero vector instead of a division by zero.
  TAffineVector3f v{m[row], m[row + 4], m[row + 8]};
  const float norm = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  const float f = norm > 0 ? length / norm : 0;
  return {v.x * f, v.y * f, v.z * f};
}
}  // namespace

void TGLSprite::EmitGeometry(TRenderContextInfo& rci) {
  if (alphaChannel_ != 1 && rci.glStates) rci.glStates->ApplyMaterialAlpha(GL_FRONT, alphaChannel_);
  if (noZWrite_) GL->glDepthMask(GL_FALSE);
  float m[16];
  GL->glGetFloatv(GL_MODELVIEW_MATRIX, m);
  // The eye's right and up axes in the object's frame.
  const TAffineVector3f r = MatrixRowScaledTo(m, 0, width_ * 0.5f);
  const TAffineVector3f u = MatrixRowScaledTo(m, 1, height_ * 0.5f);
  if (rotation_ != 0) {
    GL->glPushMatrix();
    // The third matrix row is the eye's depth axis in object coordinates, so turning about it
    // keeps the quad in the screen plane. The corner vectors come from the matrix read before this
    // turn.
    GL->glRotatef(rotation_, m[2], m[6], m[10]);
  }
  // sa and ta belong to the right and top edges, sb and tb to the left and bottom. Swapping a pair
  // mirrors the image without moving a corner: with MirrorU the right edge gets s = 0.
  float sa = 1, sb = 0, ta = 1, tb = 0;
  if (mirrorU_) std::swap(sa, sb);
  if (mirrorV_) std::swap(ta, tb);
  GL->glBegin(GL_QUADS);
  XGL.glTexCoord2f(sa, ta);
  GL->glVertex3f(r.x + u.x, r.y + u.y, r.z + u.z);
  XGL.glTexCoord2f(sb, ta);
  GL->glVertex3f(-r.x + u.x, -r.y + u.y, -r.z + u.z);
  XGL.glTexCoord2f(sb, tb);
  GL->glVertex3f(-r.x - u.x, -r.y - u.y, -r.z - u.z);
  XGL.glTexCoord2f(sa, tb);
  GL->glVertex3f(r.x - u.x, r.y - u.y, r.z - u.z);
  GL->glEnd();
  if (rotation_ != 0) GL->glPopMatrix();
  if (noZWrite_) GL->glDepthMask(GL_TRUE);
}

}  // namespace kv
