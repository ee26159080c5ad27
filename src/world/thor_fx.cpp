// Lightning: the manager's bolt and the effect's drawing.
#include "world/thor_fx.h"

#include <algorithm>
#include <cmath>

#include "core/gl/gl_binding.h"
#include "core/gl/render_context_info.h"
#include "core/gl/state_cache.h"
#include "core/math/matrix_geometry.h"
#include "core/math/vector_geometry.h"

namespace kv {

// Each enabled time step rebuilds a polyline along local Z, displaces its X and Y by recursive
// midpoint splitting, then turns it to face the target. The manager owns the point buffer, and the
// effect reads it only through Points(), which is limited to the valid count. Drawing therefore
// shows the result of the latest CalcBolt and shows nothing before the first one. The core and
// glow passes run between one push and pop of the GL attributes.
KV_REGISTER_CLASS(TGLThorFXManager, TGLEffectManager)
KV_REGISTER_XCOLLECTION_ITEM(TGLBThorFX, TGLManagedEffect)

TGLThorFXManager::TGLThorFXManager(TComponent* owner)
    : TGLEffectManager(owner),
      target_(std::make_unique<TGLCoordinates>(this, TVector4f{0, 1, 0, 0}, csVector)),
      innerColor_(std::make_unique<TGLColor>(this, TVector4f{1, 1, 1, 1})),
      outerColor_(std::make_unique<TGLColor>(this, TVector4f{0, 0, 1, 0})),
      coreColor_(std::make_unique<TGLColor>(this, TVector4f{1, 1, 1, 1})),
      points_(size_t(maxpoints_)) {}

void TGLThorFXManager::SetTarget(const TVector4f& value) {
  target_->SetAsVector(value);
  points_.resize(size_t(std::max(maxpoints_, 0)));
}

void TGLThorFXManager::SetMaxpoints(int value) {
  value = std::min(value, kMaxPoints);
  if (value == maxpoints_) return;
  maxpoints_ = value;
  points_.resize(size_t(std::max(value, 0)));
  // Points() spans pointCount_ entries, so the count must never exceed the resized buffer. A
  // negative Maxpoints is stored as given but leaves an empty buffer.
  pointCount_ = std::min(pointCount_, int(points_.size()));
}

namespace {
void CopyColour(TGLColor& into, const TGLColor* from) {
  if (from && from != &into) into.SetInitialColor(from->Color());
}
}  // namespace

void TGLThorFXManager::SetInnerColor(const TGLColor* color) { CopyColour(*innerColor_, color); }
void TGLThorFXManager::SetOuterColor(const TGLColor* color) { CopyColour(*outerColor_, color); }
void TGLThorFXManager::SetCoreColor(const TGLColor* color) { CopyColour(*coreColor_, color); }

void TGLThorFXManager::AdvanceTime(double /*deltaTime*/, double /*newTime*/) {
  if (!disabled_) CalcBolt();
  SignalClientOwners();
}

void TGLThorFXManager::CalcBolt() {
  const int n = int(points_.size());
  std::fill(points_.begin(), points_.end(), TVector4f{0, 0, 0, 0});
  if (n < 1) {
    pointCount_ = 0;
    return;
  }
  // Only X and Y are fractured; Z is filled in below. With two or more points the first and last
  // keep 0 in both, so the bolt starts and ends on its axis.
  FractureAxis(0, n - 1, 0, 0, 0);
  FractureAxis(0, n - 1, 1, 0, 0);
  // (0, 0, L) turned about X by a1, then about Z by a2, becomes L x the target's direction.
  TVector4f dir = target_->AsVector();
  dir.w = 0;
  const float length = VectorMagnitudeXYZ(dir);
  TMatrix turn = IdentityHmgMatrix;
  // A target at the origin has no direction: the turn stays the identity and every Z becomes 0.
  if (length > 0) {
    dir = VectorScale(dir, 1 / length);
    // The clamp keeps acos defined when rounding pushes dir.z just past 1. For the target (0, 1,
    // 0), a1 is 90 degrees and a2 is 0.
    const float a1 = std::acos(std::clamp(dir.z, -1.0f, 1.0f)), a2 = std::atan2(dir.x, dir.y);
    turn = MatrixMultiply(CreateRotationMatrixAffine({1, 0, 0}, a1), CreateRotationMatrixAffine({0, 0, 1}, a2));
  }
  for (int i = 0; i < n; ++i) {
    TVector4f& p = points_[size_t(i)];
    p.z = float(i) / float(n) * length;  // the last point stops one step short of the target
    if (OnCalcPoint) OnCalcPoint(this, i, p.x, p.y, p.z);
    p = VectorTransform(p, turn);
  }
  pointCount_ = n;
}

void TGLThorFXManager::FractureAxis(int left, int right, int axis, float rightValue, float leftValue) {
  const int mid = (left + right) / 2;
  // The displacement shrinks with the span's share of the points: with 64 points it is scaled by
  // 63/64 for the whole bolt, then by 32/64 for the half from 31 to 63.
  const float width = float(right - left) / float(points_.size());
  const float m = (leftValue + rightValue) / 2 + width * wildness_ * float(Random() - 0.5);
  // The jitter goes into the stored point only. The recursion passes on m without it, so vibration
  // does not build up from level to level.
  points_[size_t(mid)][axis] = m + vibrate_ * float(Random() - 0.5);
  // With just two points the midpoint is index 0, and this copy puts it back to the end's 0.
  if ((left + right) % 2) points_[size_t(right - 1)][axis] = points_[size_t(right)][axis];
  if (mid - left > 1) FractureAxis(left, mid, axis, m, leftValue);
  if (right - mid > 1) FractureAxis(mid, right, axis, rightValue, m);
}

// ---- Drawing ----

void TGLBThorFX::DrawEffect(TGLSceneBuffer* /*buffer*/, TRenderContextInfo& rci) {
  TGLThorFXManager* manager = Manager();
  if (!manager) return;
  TGLStateCache& states = *rci.glStates;
  const TEffectDrawingScope scope(states);
  if (manager->Points().size() < 2) return;
  GL->glPushMatrix();
  states.PushAttrib(GL_CURRENT_BIT | GL_LINE_BIT | GL_LIGHTING_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
  // Colours are added to the scene in proportion to their alpha, so a rim colour with alpha 0
  // makes the glow fade out completely.
  GL->glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  states.ForceState(stBlend, true);
  states.ForceState(stLineSmooth, true);
  states.ForceState(stLighting, false);
  GL->glDepthFunc(GL_LEQUAL);
  GL->glLineWidth(3);
  if (manager->Core()) DrawCore(*manager, states);
  if (manager->Glow()) DrawGlow(*manager, rci);
  states.PopAttrib();
  GL->glPopMatrix();
}

void TGLBThorFX::DrawCore(TGLThorFXManager& manager, TGLStateCache& states) {
  // The core line is drawn opaque; DrawGlow switches blending on again for itself.
  states.ForceState(stBlend, false);
  GL->glColor4fv(manager.CoreColor()->ColorAddress());
  GL->glBegin(GL_LINE_STRIP);
  for (const TVector4f& p : manager.Points()) GL->glVertex3f(p.x, p.y, p.z);
  GL->glEnd();
}

void TGLBThorFX::DrawGlow(TGLThorFXManager& manager, TRenderContextInfo& rci) {
  // order_ holds pointers into the manager's buffer, so it is valid only until the points are
  // resized and is rebuilt on every draw.
  SortByDepth(manager.Points(), [](const TVector4f& p) { return p; }, rci.cameraDirection, depths_, order_);
  TMatrix m;
  GL->glGetFloatv(GL_MODELVIEW_MATRIX, m.Data());
  const float size = manager.GlowSize();
  // These are the eye's X and Y axes expressed in the local frame, read across the modelview
  // matrix's columns, so each fan faces the viewer.
  const TAffineVector3f right{size * m[0][0], size * m[1][0], size * m[2][0]};
  const TAffineVector3f up{size * m[0][1], size * m[1][1], size * m[2][1]};
  // Rim offsets in units of (right, up); the first comes again last to close the fan.
  static constexpr float kRim[9][2] = {{1, 1},   {1.4f, 0}, {1, -1},   {0, -1.4f}, {-1, -1},
                                       {-1.4f, 0}, {-1, 1}, {0, 1.4f}, {1, 1}};
  rci.glStates->ForceState(stBlend, true);
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) {  // the farthest first
    const TVector4f& p = **it;
    GL->glBegin(GL_TRIANGLE_FAN);
    GL->glColor4fv(manager.InnerColor()->ColorAddress());
    GL->glVertex3f(p.x, p.y, p.z);
    GL->glColor4fv(manager.OuterColor()->ColorAddress());
    // 1.4 is close to the length of (1, 1), about 1.414, so the rim is nearly a regular octagon.
    for (const auto& r : kRim)
      GL->glVertex3f(p.x + r[0] * right.x + r[1] * up.x, p.y + r[0] * right.y + r[1] * up.y,
                     p.z + r[0] * right.z + r[1] * up.z);
    GL->glEnd();
  }
}

}  // namespace kv
