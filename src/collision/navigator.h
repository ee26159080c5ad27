// TGLNavigator: turns a scene object by yaw (about an up axis) and pitch (about its right axis) in
// degrees, keeps running totals of both angles and can lock the vertical one to a range.
#pragma once
#include <memory>

#include "core/persist/coordinates.h"
#include "platform/component.h"

namespace kv {

class TGLBaseSceneObject;

class TGLNavigator : public TComponent {
  KV_CLASS(TGLNavigator)
public:
  explicit TGLNavigator(TComponent* owner = nullptr);
  ~TGLNavigator() override;

  // Stored only.
  bool MoveUpWhenMovingForward() const { return moveUpWhenMovingForward_; }
  void SetMoveUpWhenMovingForward(bool value) { moveUpWhenMovingForward_ = value; }
  // Yaw turns the other way while the vertical angle is beyond +-90 degrees.
  bool InvertHorizontalSteeringWhenUpsideDown() const { return invertWhenUpsideDown_; }
  void SetInvertHorizontalSteeringWhenUpsideDown(bool value) { invertWhenUpsideDown_ = value; }
  // The fixed up axis yaw turns about when UseVirtualUp.
  TGLCoordinates* VirtualUp() const { return virtualUp_.get(); }
  void SetVirtualUp(const TVector4f& value) { virtualUp_->SetAsVector(value); }
  // The object turned; dropped when it is freed. Without one, turns do nothing.
  TGLBaseSceneObject* MovingObject() const { return movingObject_; }
  void SetMovingObject(TGLBaseSceneObject* object);
  bool UseVirtualUp() const { return useVirtualUp_; }
  void SetUseVirtualUp(bool value) { useVirtualUp_ = value; }
  // Stored only.
  bool AutoUpdateObject() const { return autoUpdateObject_; }
  void SetAutoUpdateObject(bool value) { autoUpdateObject_ = value; }
  // The vertical angle range under AngleLock, degrees.
  float MaxAngle() const { return maxAngle_; }
  void SetMaxAngle(float value) { maxAngle_ = value; }
  float MinAngle() const { return minAngle_; }
  void SetMinAngle(float value) { minAngle_ = value; }
  bool AngleLock() const { return angleLock_; }
  void SetAngleLock(bool value) { angleLock_ = value; }
  // Running totals of the turns, degrees: horizontal in [0, 360], vertical in [-180, 180].
  float HorizontalAngle() const { return horizontalAngle_; }
  float VerticalAngle() const { return verticalAngle_; }
  void SetHorizontalAngle(float value) { horizontalAngle_ = value; }
  void SetVerticalAngle(float value) { verticalAngle_ = value; }

  // Turns MovingObject horizontally by `angle` degrees (HorizontalAngle decreases by it).
  void YawDegrees(float angle);
  // Turns MovingObject vertically by `angle` degrees, within [MinAngle, MaxAngle] under AngleLock.
  void PitchDegrees(float angle);
  // Direction x VirtualUp normalised with UseVirtualUp, else Direction x Up; zero without object.
  TVector4f RightVector() const;

  void Notification(TComponent* component, TOperation operation) override;

private:
  bool moveUpWhenMovingForward_ = false;
  bool invertWhenUpsideDown_ = false;
  std::unique_ptr<TGLCoordinates> virtualUp_;
  TGLBaseSceneObject* movingObject_ = nullptr;
  bool useVirtualUp_ = false;
  bool autoUpdateObject_ = false;
  float maxAngle_ = 0, minAngle_ = 0;
  bool angleLock_ = false;
  float horizontalAngle_ = 0, verticalAngle_ = 0;
};

}  // namespace kv
