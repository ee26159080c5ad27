// The fixture of the player control function tests: the game with the held keys let go after
// each test.
// Include after gameapi/game_functions.h or gameapi/window_functions.h: the fixture stands on
// whichever GameFunctions the program's tests use.
#pragma once
#include "collision/navigator.h"
#include "core/view/keyboard.h"

namespace kv {

class PlayerControl : public GameFunctions {
protected:
  ~PlayerControl() override { SetExtraHeldKeys({}); }
  TGLNavigator& Navigator() { return *Parts().GLNavigator1; }
};

}  // namespace kv
