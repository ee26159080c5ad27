// Mouse look over the navigator.
#include "collision/user_interface.h"

#include "collision/navigator.h"
#include "core/image/platform_helpers.h"

namespace kv {

// Turns the mouse's offset from the screen centre into yaw and pitch. Between BeginMouseSteering
// and EndMouseSteering each step calls SampleCursor, then ApplyMouseSteering; outside that span
// both do nothing. Applying recentres the system cursor but leaves CursorPos alone, so without a
// new sample the same offset would turn again.
KV_CLASS_IMPL(TGLUserInterface, TComponent)

TGLUserInterface::TGLUserInterface(TComponent* owner) : TComponent(owner) {
  screenCentre_ = {ScreenWidth() / 2, ScreenHeight() / 2};
  cursorPos_ = screenCentre_;
}

TGLUserInterface::~TGLUserInterface() {
  EndMouseSteering();
  SetGLNavigator(nullptr);
  SetGLVertNavigator(nullptr);
}

void TGLUserInterface::SetNavigatorReference(TGLNavigator*& field, TGLNavigator* value) {
  if (field == value) return;
  TGLNavigator* old = field;
  // Set before the test below, so that the test sees only references still in use.
  field = value;
  // The other reference may still name the old navigator: keep its notification then.
  if (old && old != navigator_ && old != vertNavigator_) old->RemoveFreeNotification(this);
  if (value) value->FreeNotification(this);
}

void TGLUserInterface::SetGLNavigator(TGLNavigator* navigator) { SetNavigatorReference(navigator_, navigator); }

void TGLUserInterface::SetGLVertNavigator(TGLNavigator* navigator) {
  SetNavigatorReference(vertNavigator_, navigator);
}

void TGLUserInterface::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove) {
    // Two separate tests, because one navigator may fill both roles.
    if (component == navigator_) navigator_ = nullptr;
    if (component == vertNavigator_) vertNavigator_ = nullptr;
  }
  TComponent::Notification(component, operation);
}

void TGLUserInterface::BeginMouseSteering() {
  // Keeps hiding and showing paired however often the two calls are repeated.
  if (steering_) return;
  steering_ = true;
  CentreCursor();
  ShowMouseCursor(false);
}

void TGLUserInterface::EndMouseSteering() {
  if (!steering_) return;
  steering_ = false;
  ShowMouseCursor(true);
}

void TGLUserInterface::CentreCursor() {
  screenCentre_ = {ScreenWidth() / 2, ScreenHeight() / 2};
  cursorPos_ = screenCentre_;
  SetMouseCursorPos(screenCentre_.X, screenCentre_.Y);
}

void TGLUserInterface::SampleCursor() {
  if (!steering_) return;
  TPoint point;
  // A failed read leaves the last position in place.
  if (GetMouseCursorPos(point)) cursorPos_ = {point.x, point.y};
}

bool TGLUserInterface::ApplyMouseSteering() {
  if (!steering_) return false;
  const float dx = mouseSpeed_ * float(cursorPos_.X - screenCentre_.X);
  // Screen Y grows downwards, so the reversed subtraction makes an upward move positive.
  float dy = mouseSpeed_ * float(screenCentre_.Y - cursorPos_.Y);
  if (invertMouse_) dy = -dy;
  bool turned = false;
  if (dx != 0) {
    // With a speed of 20, an offset of 30 pixels gives dx = 600 and a turn of 6 degrees.
    TurnHorizontal(dx * 0.01);
    turned = true;
  }
  if (dy != 0) {
    TurnVertical(dy * 0.01);
    turned = true;
  }
  // Tests the offset, not the turn, so the cursor is recentred even at speed 0.
  if (!(cursorPos_ == screenCentre_)) SetMouseCursorPos(screenCentre_.X, screenCentre_.Y);
  return turned;
}

void TGLUserInterface::TurnHorizontal(double angle) {
  if (navigator_) navigator_->YawDegrees(float(angle));
}

void TGLUserInterface::TurnVertical(double angle) {
  if (vertNavigator_)
    vertNavigator_->PitchDegrees(float(angle));
  else if (navigator_)
    navigator_->PitchDegrees(float(angle));
}

}  // namespace kv
