// The player control functions: the game's flags, the key polling and the player's angles
// through the navigator.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "collision/navigator.h"
#include "core/math/vector_geometry.h"
#include "core/view/keyboard.h"
#include "gameapi/game_functions.h"
#include "gameapi/player_control_fixture.h"
#include "platform/virtual_keys.h"

namespace kv {
namespace {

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
  EXPECT_NEAR(VectorDotProduct(before, after), std::cos(DegreesToRadians(10.0f)), 1e-5);

  Navigator().SetHorizontalAngle(359.75f);
  EXPECT_EQ(Run("Print(GetMainActorRotation(True)); Print(' '); Print(GetPlayerRotationX); Print(' ');"
                "Print(GetMainActorRotation(False)); Print(' '); PrintLn(GetPlayerRotationY);"),
            "359 359.75 0 0\r\n");
  // Across the wrap: 10.5 down to 0.5, then on from 359.5 to 350.5.
  Navigator().SetHorizontalAngle(10.5f);
  Run("SetMainActorRotation(350, True);");
  EXPECT_FLOAT_EQ(Navigator().HorizontalAngle(), 350.5f);
}

TEST_F(PlayerControl, ARotationTheTurnCannotReachEnds) {
  // The game's navigator locks the vertical angle at 0; horizontal angles lie in 0..360.
  Navigator().SetHorizontalAngle(10);
  const TVector4f direction = Parts().Player->Direction()->AsVector();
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

}  // namespace
}  // namespace kv
