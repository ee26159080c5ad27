// The points and their distance attenuation.
#include "world/points.h"

#include <algorithm>

#include "core/gl/gl_binding.h"
#include "core/gl/state_cache.h"
#include "platform/assertion.h"
#include "platform/binary_properties.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "world/geometry_property.h"

namespace kv {

// Draws a list of positions as GL points with an optional colour list, and sizes them by distance
// when the point parameters are enabled. EmitGeometry selects the colour source, binds the arrays,
// sets the state for the chosen style, draws once and then puts the state back. Apply and Restore
// of the parameters must bracket the draw call, and both act under the same condition, so Enabled
// must not change between them.
KV_CLASS_IMPL(TGLPointParameters, TGLUpdateAbleObject)
KV_REGISTER_CLASS(TGLPoints, TGLImmaterialSceneObject)

// ---- TGLPointParameters

TGLPointParameters::TGLPointParameters(TPersistent* owner)
    : TGLUpdateAbleObject(owner),
      distanceAttenuation_(std::make_unique<TGLCoordinates>(this, TVector4f{1, 0, 0, 0}, csVector)) {}

TGLPointParameters::~TGLPointParameters() = default;

void TGLPointParameters::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  SignalChange(this);
}

void TGLPointParameters::StoreSize(float& field, float size) {
  // Clamping comes before the comparison, so writing -5 to a size that is already 0 signals
  // nothing.
  size = std::max(size, 0.0f);
  if (size == field) return;
  field = size;
  SignalChange(this);
}

void TGLPointParameters::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLPointParameters*>(source)) {
    minSize_ = other->minSize_;
    maxSize_ = other->maxSize_;
    fadeTresholdSize_ = other->fadeTresholdSize_;
    distanceAttenuation_->Assign(other->distanceAttenuation_.get());
    return;
  }
  TGLUpdateAbleObject::Assign(source);
}

void TGLPointParameters::Apply() const {
  if (!enabled_ || !GLCaps.ARB_point_parameters) return;
  GL->glPointParameterfARB(GL_POINT_SIZE_MIN_ARB, minSize_);
  GL->glPointParameterfARB(GL_POINT_SIZE_MAX_ARB, maxSize_);
  GL->glPointParameterfARB(GL_POINT_FADE_THRESHOLD_SIZE_ARB, fadeTresholdSize_);
  // GL reads three floats from here, and w is unused. With factors (0, 0, 1) a point of size 8 at
  // distance 4 is drawn at size 2, before the minimum and maximum apply.
  GL->glPointParameterfvARB(GL_POINT_DISTANCE_ATTENUATION_ARB, &distanceAttenuation_->AsVector().x);
}

void TGLPointParameters::Restore() const {
  if (!enabled_ || !GLCaps.ARB_point_parameters) return;
  // These values repeat the defaults of this class's own fields; whatever was set before Apply is
  // not remembered.
  static const float kNoAttenuation[3] = {1, 0, 0};
  GL->glPointParameterfARB(GL_POINT_SIZE_MIN_ARB, 0);
  GL->glPointParameterfARB(GL_POINT_SIZE_MAX_ARB, 128);
  GL->glPointParameterfARB(GL_POINT_FADE_THRESHOLD_SIZE_ARB, 1);
  GL->glPointParameterfvARB(GL_POINT_DISTANCE_ATTENUATION_ARB, kNoAttenuation);
}

void TGLPointParameters::ReadSizes(TStream& stream) {
  float sizes[3];
  // The length must match exactly. The check comes before any read, so a property of the wrong
  // length throws with the three fields untouched.
  if (stream.Remaining() != int64_t(sizeof sizes))
    throw EReadError("PointParams holds " + std::to_string(stream.Remaining()) + " bytes, not 12");
  stream.ReadBuffer(sizes, sizeof sizes);
  minSize_ = sizes[0];
  maxSize_ = sizes[1];
  fadeTresholdSize_ = sizes[2];
}

void TGLPointParameters::WriteSizes(TStream& stream) const {
  const float sizes[3] = {minSize_, maxSize_, fadeTresholdSize_};
  stream.WriteBuffer(sizes, sizeof sizes);
}

// ---- TGLPoints

TGLPoints::TGLPoints(TComponent* owner)
    : TGLImmaterialSceneObject(owner), pointParameters_(std::make_unique<TGLPointParameters>(this)) {
  SetObjectStyle(ObjectStyle() | osDirectDraw | osNoVisibilityCulling);
}

TGLPoints::~TGLPoints() = default;

void TGLPoints::SetSize(float size) { StoreAndInvalidate(*this, size_, size); }
void TGLPoints::SetStyle(TGLPointStyle style) { StoreAndInvalidate(*this, style_, style); }
void TGLPoints::SetNoZWrite(bool noZWrite) { StoreAndInvalidate(*this, noZWrite_, noZWrite); }

void TGLPoints::SetStatic(bool isStatic) {
  if (isStatic == static_) return;
  static_ = isStatic;
  constexpr TGLObjectStyle dynamicStyle = osDirectDraw | osNoVisibilityCulling;
  // Both style bits move together: static points lose direct drawing and the exemption from
  // culling, dynamic ones regain them. Other style bits are kept.
  SetObjectStyle(isStatic ? TGLObjectStyle(ObjectStyle() & ~dynamicStyle) : TGLObjectStyle(ObjectStyle() | dynamicStyle));
  InvalidateGeometry();
}

void TGLPoints::DefineProperties(TFiler& filer) {
  TGLImmaterialSceneObject::DefineProperties(filer);
  filer.DefineBinaryProperty(
      "PointParams", [this](TStream& stream) { pointParameters_->ReadSizes(stream); },
      [this](TStream& stream) { pointParameters_->WriteSizes(stream); }, pointParameters_->SizesStored());
}

void TGLPoints::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLPoints*>(source)) {
    size_ = other->size_;
    style_ = other->style_;
    positions_.Assign(&other->positions_);
    colors_.Assign(&other->colors_);
    InvalidateGeometry();
  }
  TGLImmaterialSceneObject::Assign(source);
}

void TGLPoints::EmitGeometry(TRenderContextInfo& rci) {
  TGLStateCache& states = *rci.glStates;
  int n = positions_.Count();
  static const float kWhite[4] = {1, 1, 1, 1};
  if (colors_.Count() == 0) {
    GL->glColor4fv(kWhite);
  } else if (colors_.Count() == 1) {
    GL->glColor4fv(&colors_.List()[0].x);
  } else {
    GL->glEnableClientState(GL_COLOR_ARRAY);
    GL->glColorPointer(4, GL_FLOAT, 0, colors_.List());
    // Limits the count to the shorter list, since the draw call would otherwise read past the end
    // of the colours. Ten positions with four colours draw four points.
    n = std::min(n, colors_.Count());
  }
  states.PushAttrib(GL_ENABLE_BIT);
  // With lighting on, GL would take the colour from the material instead of the values set above.
  states.ForceState(stLighting, false);
  static const float kOrigin[3] = {0, 0, 0};
  // Comes after the colour limit, which has made n zero for an empty position list. The single
  // point reads kOrigin, which is static and so outlives the call.
  if (positions_.Count() == 0) n = 1;
  GL->glEnableClientState(GL_VERTEX_ARRAY);
  GL->glVertexPointer(3, GL_FLOAT, 0, positions_.Count() ? static_cast<const void*>(positions_.List()) : kOrigin);
  if (noZWrite_) GL->glDepthMask(GL_FALSE);
  GL->glPointSize(size_);
  pointParameters_->Apply();
  const bool lock = GLCaps.EXT_compiled_vertex_array && n > 64;
  // The lock covers the arrays bound above, so it has to follow the pointer calls and be released
  // after the draw.
  if (lock) GL->glLockArraysEXT(0, n);
  switch (style_) {
    case psSquare:
      states.ForceState(stBlend, false);
      break;
    case psRound:
      states.ForceState(stPointSmooth, true);
      states.ForceState(stAlphaTest, true);
      // Smoothing puts the coverage of the edge into alpha, and this test cuts it at one half,
      // giving a disc with a hard edge and no blending. Without a texture, a colour alpha of 0.4
      // lets no fragment through.
      GL->glAlphaFunc(GL_GREATER, 0.5f);
      states.ForceState(stBlend, false);
      break;
    case psSmooth:
    case psSmoothAdditive:
      states.ForceState(stPointSmooth, true);
      states.ForceState(stAlphaTest, true);
      // Drops fully transparent fragments, which would otherwise still write depth around the
      // disc.
      GL->glAlphaFunc(GL_NOTEQUAL, 0);
      states.ForceState(stBlend, true);
      GL->glBlendFunc(GL_SRC_ALPHA, style_ == psSmooth ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
      break;
    case psSquareAdditive:
      states.ForceState(stBlend, true);
      GL->glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
    default:
      KV_ASSERT_MSG(false, "Assertion failure");
  }
  GL->glDrawArrays(GL_POINTS, 0, n);
  if (lock) GL->glUnlockArraysEXT();
  pointParameters_->Restore();
  // The depth mask and the client arrays are not part of GL_ENABLE_BIT, so PopAttrib would not
  // bring them back. Disabling the colour array is harmless when it was never enabled.
  GL->glDepthMask(GL_TRUE);
  GL->glDisableClientState(GL_VERTEX_ARRAY);
  GL->glDisableClientState(GL_COLOR_ARRAY);
  states.PopAttrib();
  // The alpha function is also outside the saved group; this sets it back to GL's usual comparison
  // with 0 for later drawing.
  GL->glAlphaFunc(GL_GREATER, 0);
}

}  // namespace kv
