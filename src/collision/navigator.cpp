// The navigator: yaw and pitch of a scene object with angle totals and a vertical lock.
#include "collision/navigator.h"

#include <cmath>

#include "core/math/matrix_geometry.h"
#include "core/math/vector_geometry.h"
#include "core/scene/base_scene_object.h"

namespace kv {

// Turns the moving object by rewriting its Up and Direction vectors, while two running angles
// record the turns. Yaw rotates both vectors about the virtual up axis or, without one, mixes
// Direction with RightVector; pitch mixes Direction with Up. The totals are not read back from the
// object, yet the vertical one decides yaw inversion and the pitch lock, so it must be set to
// match an object that starts out tilted.
KV_CLASS_IMPL(TGLNavigator, TComponent)

namespace {

// `value` taken into [low, low + 360) when it left [low, high].
float Wrapped(float value, float low, float high) {
  // Both ends stay as they are, so 360 is not folded to 0. Outside the range floor keeps the
  // fraction non-negative: -90 in [0, 360] gives b = -0.25, fraction 0.75, result 270.
  if (value >= low && value <= high) return value;
  const float b = (value - low) / 360;
  return (b - std::floor(b)) * 360 + low;
}

}  // namespace

TGLNavigator::TGLNavigator(TComponent* owner)
    : TComponent(owner), virtualUp_(std::make_unique<TGLCoordinates>(this, TVector4f{0, 0, 0, 0}, csUnknown)) {}

TGLNavigator::~TGLNavigator() { SetMovingObject(nullptr); }

void TGLNavigator::SetMovingObject(TGLBaseSceneObject* object) {
  if (object == movingObject_) return;
  if (movingObject_) movingObject_->RemoveFreeNotification(this);
  movingObject_ = object;
  if (object) object->FreeNotification(this);
}

void TGLNavigator::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component == movingObject_) movingObject_ = nullptr;
  TComponent::Notification(component, operation);
}

TVector4f TGLNavigator::RightVector() const {
  if (!movingObject_) return {};
  const TVector4f direction = movingObject_->Direction()->AsVector();
  if (useVirtualUp_) {
    const TVector4f right = VectorCrossProduct(direction, virtualUp_->AsVector());
    // A direction parallel to the virtual up has no right vector; the zero product is returned
    // without a division by its length.
    return VectorIsZeroXYZ(right) ? right : VectorNormalize(right);
  }
  return VectorCrossProduct(direction, movingObject_->Up()->AsVector());
}

void TGLNavigator::YawDegrees(float angle) {
  if (!movingObject_) return;
  // Negated before the total changes, so HorizontalAngle follows the turn really made.
  if (invertWhenUpsideDown_ && (verticalAngle_ < -90 || verticalAngle_ > 90)) angle = -angle;
  horizontalAngle_ = Wrapped(horizontalAngle_ - angle, 0, 360);
  const float radians = DegreesToRadians(angle);
  if (useVirtualUp_) {
    const TAffineVector3f axis = virtualUp_->AsAffineVector();
    TVector4f up = movingObject_->Up()->AsVector(), direction = movingObject_->Direction()->AsVector();
    VectorRotateAroundAxisInPlace(up, axis, radians);
    movingObject_->SetUp(up);
    VectorRotateAroundAxisInPlace(direction, axis, radians);
    movingObject_->SetDirection(direction);
  } else {
    const TVector4f direction = movingObject_->Direction()->AsVector();
    movingObject_->SetDirection(VectorCombine(direction, RightVector(), std::cos(radians), std::sin(radians)));
  }
}

void TGLNavigator::PitchDegrees(float angle) {
  if (!movingObject_) return;
  float a = verticalAngle_ + angle;
  if (angleLock_) {
    if (a > maxAngle_) {
      if (verticalAngle_ == maxAngle_) return;
      a = maxAngle_;
      // Only the part up to the limit is turned: at 80 with a maximum of 85, a request for 10
      // turns 5.
      angle = maxAngle_ - verticalAngle_;
    } else if (a < minAngle_) {
      if (verticalAngle_ == minAngle_) return;
      a = minAngle_;
      angle = minAngle_ - verticalAngle_;
    }
  }
  verticalAngle_ = Wrapped(a, -180, 180);
  const float radians = DegreesToRadians(angle);
  const float s = std::sin(radians), c = std::cos(radians);
  // Both vectors are read before either is set, so the two combinations rotate the same starting
  // pair.
  const TVector4f direction = movingObject_->Direction()->AsVector(), up = movingObject_->Up()->AsVector();
  movingObject_->SetUp(VectorCombine(up, direction, c, -s));
  movingObject_->SetDirection(VectorCombine(direction, up, c, s));
}

}  // namespace kv
