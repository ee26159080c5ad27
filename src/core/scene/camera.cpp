// The camera: lens, target, orbit and the projection and view matrices.
#include "core/scene/camera.h"

#include <cmath>

#include "core/math/matrix_geometry.h"
#include "core/scene/scene_graph.h"
#include "platform/assertion.h"

namespace kv {

// Turns lens settings, the node's transform and an optional target into projection and view
// matrices. Setters replace unusable values where needed, ignore unchanged ones and announce real
// changes. Building a matrix also stores state: PerspectiveMatrix records the near plane and
// viewport radius, and ViewMatrix the last viewing direction, so those values are as old as the
// latest call. The target is not owned; a free notification clears the pointer when that object
// goes away.
KV_REGISTER_CLASS(TGLCamera, TGLBaseSceneObject)

TGLCamera::TGLCamera(TComponent* owner) : TGLBaseSceneObject(owner) {
  // A camera looks down its negative Z axis.
  Direction()->Initialize({0, 0, -1, 0});
}

TGLCamera::~TGLCamera() {
  // Dropping the target withdraws the notification request, so the target keeps no reference to a
  // destroyed camera. The scene's pointer is cleared next for the same reason.
  SetTargetObject(nullptr);
  if (Scene() && Scene()->CurrentCamera() == this) Scene()->SetCurrentCamera(nullptr);
}

void TGLCamera::SetFocalLength(float value) {
  // PerspectiveMatrix divides by the focal length in orthogonal style and scales the near distance
  // by it, so it has to stay above zero. Correction comes before the comparison: -5 on a camera
  // already at 1 changes nothing.
  if (value <= 0) value = 1;
  if (value == focalLength_) return;
  focalLength_ = value;
  if (!IsLoading()) TransformationChanged();
}

void TGLCamera::SetDepthOfView(float value) {
  if (value == depthOfView_) return;
  depthOfView_ = value;
  if (!IsLoading()) TransformationChanged();
}

void TGLCamera::SetNearPlaneBias(float value) {
  if (value <= 0) value = 1;
  if (value == nearPlaneBias_) return;
  nearPlaneBias_ = value;
  SignalChange(this);
}

void TGLCamera::SetSceneScale(float value) {
  // Only zero is replaced, because the scale is a divisor of the frustum extents.
  if (value == 0) value = 1;
  if (value == sceneScale_) return;
  sceneScale_ = value;
  SignalChange(this);
}

void TGLCamera::SetCameraStyle(TGLCameraStyle style) {
  if (style == cameraStyle_) return;
  cameraStyle_ = style;
  SignalChange(this);
}

void TGLCamera::SetTargetObject(TGLBaseSceneObject* target) {
  if (target == targetObject_) return;
  // The old target's request is withdrawn before the pointer moves on, so only the current target
  // notifies this camera.
  if (targetObject_) targetObject_->RemoveFreeNotification(this);
  targetObject_ = target;
  if (targetObject_) targetObject_->FreeNotification(this);
  if (!IsLoading() && !InState(csDestroying)) TransformationChanged();
}

void TGLCamera::Notification(TComponent* component, TOperation operation) {
  // The target is being removed, so the pointer is simply cleared, and the view falls back to the
  // camera's own direction.
  if (operation == opRemove && component == targetObject_) {
    targetObject_ = nullptr;
    if (!InState(csDestroying)) TransformationChanged();
  }
  TGLBaseSceneObject::Notification(component, operation);
}

TVector4f TGLCamera::AbsoluteViewDirection() {
  if (!targetObject_) return AbsoluteDirection();
  return VectorNormalize(VectorSubtract(targetObject_->AbsolutePosition(), AbsolutePosition()));
}

float TGLCamera::TargetDistance() {
  if (!targetObject_) return 1;
  return VectorDistanceXYZ(AbsolutePosition(), targetObject_->AbsolutePosition());
}

void TGLCamera::ScaleDistanceToTarget(float ratio) {
  if (!targetObject_) return;
  const TVector4f target = targetObject_->AbsolutePosition();
  // A ratio of 0.5 moves a camera 10 units away to 5 units, along the same line. A ratio of 1
  // leaves it in place.
  TVector4f p = VectorAdd(target, VectorScale(VectorSubtract(AbsolutePosition(), target), ratio));
  p.w = 1;
  SetAbsolutePosition(p);
}

void TGLCamera::OrbitTarget(float pitchDelta, float turnDelta) { OrbitAround(targetObject_, pitchDelta, turnDelta); }

float TGLCamera::FieldOfViewFor(float dimension) const {
  if (focalLength_ == 0) return 0;
  // A dimension of 100 with focal length 50 gives 2 * atan(1), or 90 degrees. SetFieldOfViewFor is
  // the inverse: 90 degrees over 100 gives 50 again.
  return RadiansToDegrees(2 * std::atan((dimension / 2) / focalLength_));
}

void TGLCamera::SetFieldOfViewFor(float angle, float dimension) {
  SetFocalLength(dimension / (2 * std::tan(DegreesToRadians(angle) / 2)));
}

// Rows hold the basis and m[3] the translation. The -1 in m[2].w puts the distance in front of the
// eye into w for the perspective divide. With n = 1 and f = 3, m[2].z is -2 and m[3].z is -3, so
// depth runs from -1 at the near plane to 1 at the far plane. Opposite planes must differ, as
// their differences are divisors.
TMatrix FrustumMatrix(double l, double r, double b, double t, double n, double f) {
  TMatrix m = EmptyHmgMatrix;
  m[0].x = float(2 * n / (r - l));
  m[1].y = float(2 * n / (t - b));
  m[2].x = float((r + l) / (r - l));
  m[2].y = float((t + b) / (t - b));
  m[2].z = float(-(f + n) / (f - n));
  m[2].w = -1;
  m[3].z = float(-2 * f * n / (f - n));
  return m;
}

TMatrix OrthoMatrix(double l, double r, double b, double t, double n, double f) {
  TMatrix m = IdentityHmgMatrix;
  m[0].x = float(2 / (r - l));
  m[1].y = float(2 / (t - b));
  m[2].z = float(-2 / (f - n));
  // Moves the middle of the box to the origin. For l = 0 and r = 800 the scale is 0.0025 and the
  // shift -1, so x = 800 lands on 1.
  m[3] = {float(-(r + l) / (r - l)), float(-(t + b) / (t - b)), float(-(f + n) / (f - n)), 1};
  return m;
}

TMatrix LookAtMatrix(const TAffineVector3f& eye, const TAffineVector3f& center, const TAffineVector3f& up) {
  const TAffineVector3f f = VectorNormalizeAffine(VectorSubtractAffine(center, eye));
  const TAffineVector3f s = VectorNormalizeAffine(VectorCrossProductAffine(f, up));
  // Needs no normalizing, since s and f are perpendicular unit vectors. The given up vector may
  // lean, but must not be parallel to the viewing direction, or s has no length.
  const TAffineVector3f u = VectorCrossProductAffine(s, f);
  TMatrix m = IdentityHmgMatrix;
  for (int i = 0; i < 3; ++i) m[i] = {s[i], u[i], -f[i], 0};
  m[3] = {-VectorDotProductAffine(s, eye), -VectorDotProductAffine(u, eye), VectorDotProductAffine(f, eye), 1};
  return m;
}

TMatrix TGLCamera::PerspectiveMatrix(const TRectangle& viewport, int w, int h, int dpi) {
  if (w <= 0 || h <= 0) return IdentityHmgMatrix;
  // Converting to float before multiplying keeps large sizes from overflowing int.
  const float halfDiagonal = std::sqrt(float(w) * w + float(h) * h) / 2;
  if (cameraStyle_ == csOrtho2D) {
    nearPlane_ = -1;
    viewPortRadius_ = halfDiagonal;
    return OrthoMatrix(0, w, 0, h, -1, 1);
  }
  if (cameraStyle_ == csCustom) {
    viewPortRadius_ = halfDiagonal;
    if (OnCustomPerspective) OnCustomPerspective(viewport, w, h, dpi, viewPortRadius_);
    return IdentityHmgMatrix;
  }
  // Dividing by the longer side keeps the aspect ratio. At 800 by 600, with bias and scale 1 and a
  // full viewport in perspective style, right is 0.5 and top is 0.375.
  const double m = std::max(w, h);
  double fx, fy;
  if (cameraStyle_ == csOrthogonal) {
    fx = 100.0 * nearPlaneBias_ / (double(w) * focalLength_ * sceneScale_);
    fy = 100.0 * nearPlaneBias_ / (double(h) * focalLength_ * sceneScale_);
  } else {
    fx = nearPlaneBias_ / (double(w) * sceneScale_);
    fy = nearPlaneBias_ / (double(h) * sceneScale_);
  }
  const double L = viewport.Left, T = viewport.Top, W = viewport.Width, H = viewport.Height;
  // A partial viewport gets its own slice of the full frustum. For L = 400 and W = 400 in a width
  // of 800, left becomes 0 while right stays 0.5.
  const double right = w * (2 * L + 2 * W - w) * fx / (2 * m);
  const double left = -w * (w - 2 * L) * fx / (2 * m);
  const double top = h * (2 * T + 2 * H - h) * fy / (2 * m);
  const double bottom = -h * (h - 2 * T) * fy / (2 * m);
  const double zNear = focalLength_ * 2.0 * dpi / (25.4 * m) * nearPlaneBias_;
  const double zFar = zNear + depthOfView_;
  nearPlane_ = float(zNear);
  // Corner distance relative to the near plane, so it does not depend on how far away that plane
  // lies.
  viewPortRadius_ = float(std::sqrt(right * right + top * top) / zNear);
  switch (cameraStyle_) {
    case csPerspective:
      return FrustumMatrix(left, right, bottom, top, zNear, zFar);
    case csOrthogonal:
      return OrthoMatrix(left, right, bottom, top, zNear, zFar);
    case csInfinitePerspective: {
      constexpr double e = 0.0001;  // the far plane at infinity
      TMatrix p = IdentityHmgMatrix;
      p[0].x = float(2 * zNear / (right - left));
      p[1].y = float(2 * zNear / (top - bottom));
      // As the far plane recedes, the frustum's depth terms tend to -1 and -2 * zNear. The small e
      // holds the depth of very distant points at 0.9999, just inside the limit of 1, while the
      // near plane still maps to -1.
      p[2] = {float((right + left) / (right - left)), float((top + bottom) / (top - bottom)), float(e - 1), -1};
      p[3] = {0, 0, float((e - 2) * zNear), 0};
      return p;
    }
    // The 2D and custom styles have returned above, so only a value outside the handled styles
    // arrives here.
    default:
      KV_ASSERT_MSG(false, "Unknown camera style");
      return IdentityHmgMatrix;
  }
}

TMatrix TGLCamera::ViewMatrix() {
  const TVector4f eye = AbsolutePosition();
  TMatrix view;
  if (targetObject_) {
    const TVector4f center = targetObject_->AbsolutePosition();
    lastDirection_ = VectorNormalize(VectorSubtract(center, eye));
    view = LookAtMatrix(VectorToAffine(eye), VectorToAffine(center), Up()->AsAffineVector());
  } else {
    const TMatrix& parent = ParentAbsoluteMatrix();
    const TVector4f d = VectorTransform(Direction()->AsVector(), parent);
    const TVector4f u = VectorTransform(Up()->AsVector(), parent);
    lastDirection_ = d;
    // LookAtMatrix normalizes the difference, so any point along d would serve as the centre.
    view = LookAtMatrix(VectorToAffine(eye), VectorToAffine(VectorAdd(eye, d)), VectorToAffine(u));
  }
  MarkGeometryBuilt();
  return view;
}

}  // namespace kv
