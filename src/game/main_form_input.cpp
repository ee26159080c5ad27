// The main window's input: wheel zoom and drag orbit of the camera, clicks (picking and GUI
// routing; the click scripts are the session's), keys (GUI edit fields; the awaited key and the
// debug window are the session's).
#include <FL/Fl.H>

#include "core/scene/camera.h"
#include "game/main_form.h"
#include "gui/gui_controls.h"
#include "platform/virtual_keys.h"

namespace kv {

namespace {

// Mouse and keyboard events from the main window and the two viewers end up here and are passed to
// the following camera, a GUI control or the session. ConnectInputHandlers binds the viewers'
// callbacks, while the main window's own wheel and keys arrive through HandleWindowEvent. A press
// picks the object under the pointer and may make it the focused GUI object, which the key
// handlers then look up to find the edit that gets the key. The last mouse position links one move
// to the next, and fullScreenPressClicked_ links a full-screen press to its release.
TGLMouseButton GuiButton(int button) { return button == 3 ? mbRight : button == 2 ? mbMiddle : mbLeft; }

// Gives the pressed button alone, without Shift, Alt or Ctrl; a number other than 2 or 3 counts as
// left.
TShiftState ShiftOfButton(int button) { return button == 3 ? ssRight : button == 2 ? ssMiddle : ssLeft; }

}  // namespace

// Reads the state of the event FLTK is handling, so it is meaningful only during a handler. FLTK
// numbers the middle button 2 and the right one 3.
TShiftState TMainForm::EventShiftState() {
  const int state = Fl::event_state();
  return (state & FL_SHIFT ? unsigned(ssShift) : 0u) | (state & FL_ALT ? unsigned(ssAlt) : 0u) |
         (state & FL_CTRL ? unsigned(ssCtrl) : 0u) | (state & FL_BUTTON1 ? unsigned(ssLeft) : 0u) |
         (state & FL_BUTTON3 ? unsigned(ssRight) : 0u) | (state & FL_BUTTON2 ? unsigned(ssMiddle) : 0u);
}

// The callbacks capture this form, so it must outlive their use, and both viewers must exist
// before the call.
void TMainForm::ConnectInputHandlers() {
  parts_.GameViewer->OnMouseMove = [this](TObject*, int, int x, int y) { GameViewerMouseMove(EventShiftState(), x, y); };
  parts_.GameViewer->OnMouseDown = [this](TObject*, int button, int x, int y) { GameViewerMouseDown(button, x, y); };
  parts_.GameViewer->OnMouseUp = [this](TObject*, int button, int x, int y) { GameViewerMouseUp(button, x, y); };
  // Copies the handler, so GameViewer's must be assigned first.
  parts_.GLFullScreenViewer1->OnMouseMove = parts_.GameViewer->OnMouseMove;
  parts_.GLFullScreenViewer1->OnMouseDown = [this](TObject*, int button, int x, int y) {
    GLFullScreenViewer1MouseDown(button, x, y);
  };
  parts_.GLFullScreenViewer1->OnMouseUp = [this](TObject*, int button, int x, int y) { GLFullScreenViewer1MouseUp(button, x, y); };
  parts_.GLFullScreenViewer1->OnMouseWheel = [this](TObject*, int notches) { FormMouseWheel(notches * 120); };
  parts_.GLFullScreenViewer1->OnKeyDown = [this](TObject*, int key) { FormKeyDown(KeysymToVirtualKey(unsigned(key))); };
  parts_.GLFullScreenViewer1->OnKeyPress = [this](TObject*, int key) { FormKeyPress(char(key)); };
  parts_.GLFullScreenViewer1->OnKeyUp = [this](TObject*, int key) { FormKeyUp(KeysymToVirtualKey(unsigned(key))); };
}

int TMainForm::HandleWindowEvent(int event) {
  switch (event) {
    case FL_MOUSEWHEEL:
      // FLTK counts scrolling down as positive, the wheel delta counts it as negative: one notch
      // down, dy 1, becomes -120.
      FormMouseWheel(-Fl::event_dy() * 120);
      return 1;
    case FL_KEYDOWN:
      FormKeyDown(KeysymToVirtualKey(unsigned(Fl::event_key())));
      // Keys that produce no text, such as the arrows, give a key down but no key press.
      if (Fl::event_length() > 0) FormKeyPress(Fl::event_text()[0]);
      return 1;
    case FL_KEYUP:
      FormKeyUp(KeysymToVirtualKey(unsigned(Fl::event_key())));
      return 1;
    default:
      return 0;
  }
}

void TMainForm::FormMouseWheel(int wheelDelta) {
  if (!session_.Character().CameraFollows()) return;
  parts_.MainCamera->ScaleDistanceToTarget(WheelZoomFactor(parts_.MainCamera->TargetDistance(), wheelDelta));
}

void TMainForm::GameViewerMouseMove(TShiftState shift, int x, int y) {
  const TPlayerCharacter& character = session_.Character();
  if ((shift & ssLeft) && character.CameraFollows() && character.CameraFollow().MouseMove)
    parts_.MainCamera->OrbitTarget(float(state_.LastMouseY - y), float(state_.LastMouseX - x));
  // Kept even when nothing orbits, so a drag starts from the pointer's latest place instead of
  // jumping. Moving from x 100 to 110 passes -10 as the second orbit argument.
  state_.LastMouseX = x;
  state_.LastMouseY = y;
}

void TMainForm::GameViewerMouseDown(int button, int x, int y) {
  // Runs before the pick, so the pick sees the scene as the script left it.
  session_.RunMapClickScript();
  TGLBaseSceneObject* picked = parts_.GameViewer->Buffer().ObjectAtPixel(x, y);
  // A GUI button takes the press from whichever mouse button and returns early, leaving the
  // focused object unchanged.
  if (auto* guiButton = dynamic_cast<TGLButton*>(picked)) {
    guiButton->RouteMouseDown(parts_.GameViewer, GuiButton(button), ShiftOfButton(button), x, y);
    return;
  }
  if (dynamic_cast<TGLEdit*>(picked)) {
    state_.FocusedGuiObject.Set(picked);
    return;
  }
  if (button != 1) {
    state_.FocusedGuiObject.Set(nullptr);
    return;
  }
  // An empty pick clears the focus. An object that is no edit may be held too; the key handlers'
  // As<TGLEdit> passes it over.
  state_.FocusedGuiObject.Set(picked);
  if (picked) session_.ObjectClicked(*picked);
}

void TMainForm::PushCameraOffTarget() {
  if (session_.Character().CameraFollows() && parts_.MainCamera->TargetDistance() < 1) parts_.MainCamera->ScaleDistanceToTarget(kMouseUpZoomFactor);
}

void TMainForm::GameViewerMouseUp(int button, int x, int y) {
  if (auto* guiButton = dynamic_cast<TGLButton*>(parts_.GameViewer->Buffer().ObjectAtPixel(x, y))) {
    guiButton->RouteMouseUp(parts_.GameViewer, GuiButton(button), ShiftOfButton(button), x, y);
    parts_.GameViewer->redraw();
  }
  PushCameraOffTarget();
}

void TMainForm::GLFullScreenViewer1MouseDown(int button, int x, int y) {
  TGLBaseSceneObject* picked = parts_.GLFullScreenViewer1->Buffer().ObjectAtPixel(x, y);
  if (auto* guiButton = dynamic_cast<TGLButton*>(picked)) {
    // Taken before routing, since only a change from up to pressed counts as a click fired by this
    // press.
    const bool wasPressed = guiButton->Pressed();
    TObjectWatch watch(guiButton);  // the click event may free it
    guiButton->RouteMouseDown(parts_.GLFullScreenViewer1, GuiButton(button), ShiftOfButton(button), x, y);
    // A press fires the button's click event, which runs its script: the release must not again.
    const bool clicked = watch.Get() && !wasPressed && guiButton->Pressed();
    fullScreenPressClicked_.Set(clicked ? guiButton : nullptr);
    return;
  }
  // Unlike the windowed press, this focuses nothing but edits; a pick of something else clears the
  // focus.
  state_.FocusedGuiObject.Set(dynamic_cast<TGLEdit*>(picked));
}

void TMainForm::GLFullScreenViewer1MouseUp(int button, int x, int y) {
  TComponent* clickedOnPress = fullScreenPressClicked_.Get();
  // Cleared on each release, even one away from the button, so that an old press cannot suppress a
  // later click.
  fullScreenPressClicked_.Set(nullptr);
  if (auto* guiButton = dynamic_cast<TGLButton*>(parts_.GLFullScreenViewer1->Buffer().ObjectAtPixel(x, y))) {
    TObjectWatch watch(guiButton);  // routing runs the button's click event, which may free it
    guiButton->RouteMouseUp(parts_.GLFullScreenViewer1, GuiButton(button), ShiftOfButton(button), x, y);
    // If button A fired on the press, releasing over A runs nothing more, but releasing over
    // another button B runs B's script.
    if (watch.Get() && guiButton != clickedOnPress) session_.RunClickScript(*guiButton);
  }
  PushCameraOffTarget();
}

void TMainForm::FormKeyDown(int virtualKey) {
  if (auto* edit = state_.FocusedGuiObject.As<TGLEdit>()) {
    uint16_t key = uint16_t(virtualKey);
    edit->RouteKeyDown(this, key, EventShiftState());
  }
}

void TMainForm::FormKeyPress(char key) {
  if (auto* edit = state_.FocusedGuiObject.As<TGLEdit>()) edit->RouteKeyPress(this, key);
}

void TMainForm::FormKeyUp(int virtualKey) {
  // The session hears of the release whether or not an edit has the focus, and the focus is looked
  // up only afterwards.
  session_.KeyReleased(virtualKey);
  if (auto* edit = state_.FocusedGuiObject.As<TGLEdit>()) {
    uint16_t key = uint16_t(virtualKey);
    edit->RouteKeyUp(this, key, EventShiftState());
  }
}

}  // namespace kv
