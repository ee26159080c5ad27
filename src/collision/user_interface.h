// TGLUserInterface: mouse look. While steering it hides the cursor, keeps it at the screen centre
// and turns each frame's offset from the centre into navigator turns.
#pragma once
#include "platform/component.h"

namespace kv {

class TGLNavigator;

struct TGLScreenPoint {
  int X = 0, Y = 0;
  bool operator==(const TGLScreenPoint&) const = default;
};

class TGLUserInterface : public TComponent {
  KV_CLASS(TGLUserInterface)
public:
  // ScreenCentre and CursorPos start at the centre of the screen.
  explicit TGLUserInterface(TComponent* owner = nullptr);
  // Ends mouse steering.
  ~TGLUserInterface() override;

  // Vertical turns the other way.
  bool InvertMouse() const { return invertMouse_; }
  void SetInvertMouse(bool value) { invertMouse_ = value; }
  // Hundredths of a degree per pixel of offset.
  float MouseSpeed() const { return mouseSpeed_; }
  void SetMouseSpeed(float value) { mouseSpeed_ = value; }
  // Horizontal turns, and vertical ones when there is no vertical navigator; dropped when freed.
  TGLNavigator* GLNavigator() const { return navigator_; }
  void SetGLNavigator(TGLNavigator* navigator);
  TGLNavigator* GLVertNavigator() const { return vertNavigator_; }
  void SetGLVertNavigator(TGLNavigator* navigator);

  bool Steering() const { return steering_; }
  const TGLScreenPoint& CursorPos() const { return cursorPos_; }
  const TGLScreenPoint& ScreenCentre() const { return screenCentre_; }

  // Starts steering (once): centres and hides the cursor.
  void BeginMouseSteering();
  // Stops steering (once): shows the cursor.
  void EndMouseSteering();
  // ScreenCentre from the screen size; CursorPos and the system cursor go there.
  void CentreCursor();
  // While steering, reads the system cursor into CursorPos.
  void SampleCursor();
  // The mouse-look step: turns by the sampled offset and pulls the cursor back to the centre;
  // true when it turned anything.
  bool ApplyMouseSteering();
  // YawDegrees on GLNavigator; PitchDegrees on GLVertNavigator, else GLNavigator.
  void TurnHorizontal(double angle);
  void TurnVertical(double angle);

  void Notification(TComponent* component, TOperation operation) override;

private:
  void SetNavigatorReference(TGLNavigator*& field, TGLNavigator* value);

  bool invertMouse_ = false;
  float mouseSpeed_ = 0;
  TGLNavigator* navigator_ = nullptr;
  TGLNavigator* vertNavigator_ = nullptr;
  bool steering_ = false;
  TGLScreenPoint cursorPos_, screenCentre_;
};

}  // namespace kv
