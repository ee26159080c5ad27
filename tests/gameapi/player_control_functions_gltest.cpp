// The player control functions: the game's flags, the key polling, the wait for a key's release,
// the player's angles through the navigator and the scripted walk.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "collision/dce_colliders.h"
#include "collision/navigator.h"
#include "core/math/vector_geometry.h"
#include "core/view/keyboard.h"
#include "gameapi/game_functions.h"
#include "gameapi/player_control_fixture.h"
#include "platform/virtual_keys.h"

namespace kv {
namespace {

// Checks how scripts steer the player: through the flags in State, the held and released keys, the
// navigator's angles and the automatic walk. Keys are simulated in two ways, by a function that
// answers whether a key is held and by telling the session of a release. The first tests only run
// scripts and compare values. ScriptedWalk adds a floor and colliders and advances the game and
// then the scene frame by frame, so that movement can be measured as distance.
TEST_F(PlayerControl, SwitchesAndMovementStatesSetTheGamesFlags) {
  struct Case {
    const char* Script;
    bool PlayerMove, Control, Override;
    int AutoMove;
  } cases[] = {
      {"EnablePlayerMove; EnableMainActorControl;", true, true, false, 0},
      {"DisablePlayerMove;", false, true, false, 0},
      {"DisableMainActorControl; SetAutoAnimation(True);", false, false, true, 0},
      {"AutoMainActorWalk;", false, false, true, 1},
      {"AutoMainActorRun;", false, false, true, 2},
      {"AutoMainActorWalkBack;", false, false, true, 3},
      {"AutoMainActorTurnRight;", false, false, true, 4},
      {"AutoMainActorTurnLeft;", false, false, true, 5},
      {"AutoMainActorRunBack;", false, false, true, 5},  // declared without effect
      {"AutoMainActorWalk; AutoMainActorMoveStop;", false, false, true, 0},
      {"EnablePlayerMove; EnableMainActorControl; SetAutoAnimation(False);", true, true, false, 0},
  };
  // The rows share one game and their order matters, since each expects what earlier rows left
  // behind. The 5 for AutoMainActorRunBack, for example, is the state set by the turn left before
  // it.
  for (const Case& c : cases) {
    Run(c.Script);
    EXPECT_EQ(State().PlayerMoveEnabled, c.PlayerMove) << c.Script;
    EXPECT_EQ(State().MainActorControlEnabled, c.Control) << c.Script;
    EXPECT_EQ(State().ScriptAnimationOverride, c.Override) << c.Script;
    EXPECT_EQ(State().AutoMoveState, c.AutoMove) << c.Script;
  }
  EXPECT_EQ(Boxes(), "");
}

TEST_F(PlayerControl, KeysAreReadAsTheKeyPollingSeesThem) {
  // VK_UP is 38 and VK_SPACE is 32, the codes the script asks for. Code 40 is not held, and codes
  // outside the key range read as False instead of raising an error.
  SetExtraHeldKeys([](int key) { return key == VK_UP || key == VK_SPACE; });
  EXPECT_EQ(Run("Print(IsKeyPress(38)); Print(IsKeyPress(32)); PrintLn(IsKeyPress(40));"
                "Print(IsKeyPress(-1)); PrintLn(IsKeyPress(70000));"),
            "TrueTrueFalse\r\nFalseFalse\r\n");
}

TEST_F(PlayerControl, RotationTurnsOneDegreeAtATimeAndTheGettersReadTheNavigator) {
  Navigator().SetHorizontalAngle(100);
  const TVector4f before = Parts().Player->Direction()->AsVector();
  Run("SetMainActorRotation(90, True);");
  EXPECT_FLOAT_EQ(Navigator().HorizontalAngle(), 90);
  const TVector4f after = Parts().Player->Direction()->AsVector();
  // Turning from 100 to 90 must swing the player itself by 10 degrees, so the dot product of the
  // old and new directions is the cosine of 10.
  EXPECT_NEAR(VectorDotProduct(before, after), std::cos(DegreesToRadians(10.0f)), 1e-5);

  Navigator().SetHorizontalAngle(359.75f);
  // GetMainActorRotation cuts off the fraction, giving 359 where rounding would give 360, while
  // GetPlayerRotationX keeps 359.75. Passing False, like GetPlayerRotationY, reads the vertical
  // angle.
  EXPECT_EQ(Run("Print(GetMainActorRotation(True)); Print(' '); Print(GetPlayerRotationX); Print(' ');"
                "Print(GetMainActorRotation(False)); Print(' '); PrintLn(GetPlayerRotationY);"),
            "359 359.75 0 0\r\n");
  // Across the wrap: 10.5 down to 0.5, then on from 359.5 to 350.5.
  Navigator().SetHorizontalAngle(10.5f);
  Run("SetMainActorRotation(350, True);");
  // Whole-degree steps keep the starting half, so the turn ends at 350.5, less than a step from
  // the 350 asked for.
  EXPECT_FLOAT_EQ(Navigator().HorizontalAngle(), 350.5f);
}

TEST_F(PlayerControl, ARotationTheTurnCannotReachEnds) {
  // The game's navigator locks the vertical angle at 0; horizontal angles lie in 0..360.
  Navigator().SetHorizontalAngle(10);
  const TVector4f direction = Parts().Player->Direction()->AsVector();
  // Neither 5 nor -3 can be reached with the pitch locked, and 400 and -1 lie outside the
  // horizontal range. A turn that kept stepping until it arrived would never return from these
  // calls.
  Run("SetMainActorRotation(5, False); SetMainActorRotation(-3, False); SetMainActorRotation(400, True);"
      "SetMainActorRotation(-1, True); SetMainActorRotation(0, False);");
  EXPECT_EQ(Navigator().VerticalAngle(), 0);
  EXPECT_FLOAT_EQ(Navigator().HorizontalAngle(), 10);
  EXPECT_EQ(Parts().Player->Direction()->AsVector(), direction) << "nothing turned";
  // With room to pitch, the turn goes up to the lock and stops there.
  Navigator().SetMaxAngle(30);
  Run("SetMainActorRotation(20, False);");
  EXPECT_FLOAT_EQ(Navigator().VerticalAngle(), 20);
  Run("SetMainActorRotation(50, False);");
  EXPECT_FLOAT_EQ(Navigator().VerticalAngle(), 30);
}

TEST_F(PlayerControl, OnlyTheAwaitedKeysReleaseSetsTheFlag) {
  EXPECT_EQ(Run("SetWaitKeyUp(32); PrintLn(GetWaitKeyIsUp);"), "False\r\n");
  // Return is not the awaited key, so its release must leave the flag down.
  Session().KeyReleased(VK_RETURN);
  EXPECT_EQ(Run("PrintLn(GetWaitKeyIsUp);"), "False\r\n");
  Session().KeyReleased(VK_SPACE);
  // Waiting again clears the flag, even for the same key, so an old release does not count for a
  // new wait.
  EXPECT_EQ(Run("PrintLn(GetWaitKeyIsUp); SetWaitKeyUp(32); PrintLn(GetWaitKeyIsUp);"), "True\r\nFalse\r\n");
  EXPECT_EQ(Run("SetKeyUpOK(True); Print(GetWaitKeyIsUp); SetKeyUpOK(False); PrintLn(GetWaitKeyIsUp);"),
            "TrueFalse\r\n");
  // SetKeyUpOK writes the flag alone, so the awaited key is still 32.
  EXPECT_EQ(State().WaitKeyCode, 32);
}

// Player on a floor with its collider, as the character loader leaves it; frames run the game's
// ticks, then the scene.
class ScriptedWalk : public PlayerControl {
protected:
  ScriptedWalk() {
    auto* floor = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(Parts().Scene);
    TGLDCEStatic* ground = FindOrAddDCEStatic(floor->Behaviours());
    ground->SetShape(csBox);
    ground->SetSize({40, 1, 40, 0});
    ground->SetManager(Parts().GLDCEManager1);
    // The player starts above the floor, and the 50 frames at the end of the constructor, one
    // second, let it come to rest. The colliders must be in place before those frames run.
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
      // The time runs on across calls, so the scene never sees it jump back.
      time_ += 0.02;
      Session().Tick(0.02);
      Parts().GameScene->Objects()->AdvanceTime(0.02, time_);
    }
  }
  // How far Player went across the floor in `n` frames.
  float Walked(int n) {
    const TVector4f start = Parts().Player->Position()->AsVector();
    Frames(n);
    const TVector4f end = Parts().Player->Position()->AsVector();
    // Height is left out, so falling or settling does not count as walking.
    return std::hypot(end.x - start.x, end.z - start.z);
  }
  double time_ = 0;
};

TEST_F(ScriptedWalk, TheScriptedWalkMovesThePlayerWhileItsKeysAreOff) {
  EXPECT_LT(Walked(10), 0.01f) << "the player stands";
  Run("DisableMainActorControl;");
  // The key stays held to the end of the test. Any later movement is therefore the script's doing,
  // and standing still shows that the key is ignored.
  SetExtraHeldKeys([](int key) { return key == VK_UP; });
  EXPECT_LT(Walked(10), 0.01f) << "the movement keys are off";
  Run("AutoMainActorWalk;");
  EXPECT_GT(Walked(50), 0.3f);
  Run("AutoMainActorMoveStop;");
  // Two seconds let the remaining speed die away before the distance is measured.
  Frames(100);
  EXPECT_LT(Walked(10), 0.01f);
}

}  // namespace
}  // namespace kv
