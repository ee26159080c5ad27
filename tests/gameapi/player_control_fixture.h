// The fixture of the player control function tests: the game with the held keys let go after
// each test.
#pragma once
#include "collision/navigator.h"
#include "core/view/keyboard.h"
#include "gameapi/game_functions.h"

namespace kv {

class PlayerControl : public GameFunctions {
protected:
  ~PlayerControl() override { SetExtraHeldKeys({}); }
  TGLNavigator& Navigator() { return *Parts().GLNavigator1; }
};

}  // namespace kv
