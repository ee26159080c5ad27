// The player control functions that need the main window: the wait for a key's release through
// the window's key events, and the scripted walk in the window's frame handler.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "collision/dce_colliders.h"
#include "core/math/vector_geometry.h"
#include "gameapi/window_functions.h"
#include "gameapi/player_control_fixture.h"
#include "platform/virtual_keys.h"

namespace kv {
namespace {

TEST_F(PlayerControl, OnlyTheAwaitedKeysReleaseSetsTheFlag) {
  EXPECT_EQ(Run("SetWaitKeyUp(32); PrintLn(GetWaitKeyIsUp);"), "False\r\n");
  form_.FormKeyUp(VK_RETURN);
  EXPECT_EQ(Run("PrintLn(GetWaitKeyIsUp);"), "False\r\n");
  form_.FormKeyUp(VK_SPACE);
  EXPECT_EQ(Run("PrintLn(GetWaitKeyIsUp); SetWaitKeyUp(32); PrintLn(GetWaitKeyIsUp);"), "True\r\nFalse\r\n");
  EXPECT_EQ(Run("SetKeyUpOK(True); Print(GetWaitKeyIsUp); SetKeyUpOK(False); PrintLn(GetWaitKeyIsUp);"),
            "TrueFalse\r\n");
  EXPECT_EQ(State().WaitKeyCode, 32);
}

// Player on a floor with its collider, as the character loader leaves it; frames run the game's
// frame handler, then the scene.
class ScriptedWalk : public PlayerControl {
protected:
  ScriptedWalk() {
    auto* floor = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(Parts().Scene);
    TGLDCEStatic* ground = FindOrAddDCEStatic(floor->Behaviours());
    ground->SetShape(csBox);
    ground->SetSize({40, 1, 40, 0});
    ground->SetManager(Parts().GLDCEManager1);
    Parts().Player->SetPositionXYZ(0, 2, 0);
    TGLDCEDynamic* collider = FindOrAddDCEDynamicOfObject(Parts().Player);
    collider->SetSize({0.5f, 0.5f, 0.5f, 0});
    collider->SetManager(Parts().GLDCEManager1);
    Session().Character().MoveValues().MoveForce = 3;
    State().KeyCodes[gkUp] = VK_UP;
    State().PlayerMoveEnabled = true;
    Frames(50);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      time_ += 0.02;
      form_.GLCadencer1Progress(nullptr, 0.02, time_);
      Parts().GameScene->Objects()->AdvanceTime(0.02, time_);
    }
  }
  // How far Player went across the floor in `n` frames.
  float Walked(int n) {
    const TVector4f start = Parts().Player->Position()->AsVector();
    Frames(n);
    const TVector4f end = Parts().Player->Position()->AsVector();
    return std::hypot(end.x - start.x, end.z - start.z);
  }
  double time_ = 0;
};

TEST_F(ScriptedWalk, TheScriptedWalkMovesThePlayerWhileItsKeysAreOff) {
  EXPECT_LT(Walked(10), 0.01f) << "the player stands";
  Run("DisableMainActorControl;");
  SetExtraHeldKeys([](int key) { return key == VK_UP; });
  EXPECT_LT(Walked(10), 0.01f) << "the movement keys are off";
  Run("AutoMainActorWalk;");
  EXPECT_GT(Walked(50), 0.3f);
  Run("AutoMainActorMoveStop;");
  Frames(100);
  EXPECT_LT(Walked(10), 0.01f);
}

}  // namespace
}  // namespace kv
