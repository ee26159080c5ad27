// The game's reactions to the clicks and keys the window passes on: the map's and the objects'
// click scripts, the key a script waits for, and the debug window's key.
#include "core/scene/base_scene_object.h"
#include "game/debug_form.h"
#include "game/game_classes.h"
#include "game/game_session.h"
#include "platform/virtual_keys.h"

namespace kv {

void TGameSession::RunMapClickScript() {
  scripts_.Run(state_.MapScripts.OnClick.Text, state_.MapScripts.OnClick.Program, {state_.CurrentMapFile, "OnClick"});
}

void TGameSession::RunClickScript(TGLBaseSceneObject& object) {
  if (TObjectScripts* scripts = ScriptsOf(object))
    scripts_.Run(scripts->OnClickSource, scripts->OnClickProgram, {object.Name(), "OnClick"});
}

void TGameSession::ObjectClicked(TGLBaseSceneObject& object) {
  const TGameKindInfo* kind = GameKindInfoOf(&object);
  if (kind && kind->Clickable()) RunClickScript(object);
}

void TGameSession::WaitForKeyRelease(int32_t virtualKey) {
  state_.WaitKeyReleased = false;
  state_.WaitKeyCode = virtualKey;
}

void TGameSession::SetKeyReleased(bool released) { state_.WaitKeyReleased = released; }

void TGameSession::KeyReleased(int virtualKey) {
  if (virtualKey != 0 && virtualKey == state_.WaitKeyCode) {
    SetKeyReleased(true);
  } else if (virtualKey == VK_F12 && state_.ProjectDebugAllowed && scripts_.Debugger) {
    scripts_.Debugger->Show();
  }
}

}  // namespace kv
