// Player control functions: the keyboard as scripts poll it, the wait for a key's release, the
// switches of the player's keyboard control and movement, the scripted walk, run and turn, the
// player's angles, and the switch that leaves the character's animations to the scripts. They
// only set the game's flags and turn Player through the navigator; the frame loop does the rest.
#include "collision/navigator.h"
#include "core/view/keyboard.h"
#include "gameapi/basic_classes.h"
#include "gameapi/game_access.h"

namespace kv {

namespace {

// Yaws (horizontal) or pitches Player one degree at a time until the whole part of the
// navigator's angle is `angle`. An angle the turn cannot reach would turn it for ever: a
// horizontal one outside 0..359 turns nothing, and a turn stops once a step no longer changes the
// angle (the vertical lock) and after a full circle at most.
void TurnPlayerTo(TGLNavigator& navigator, int32_t angle, bool horizontal) {
  if (horizontal && (angle < 0 || angle > 359)) return;
  auto current = [&] { return horizontal ? navigator.HorizontalAngle() : navigator.VerticalAngle(); };
  for (int step = 0; step < 360 && int32_t(current()) != angle; ++step) {
    const float before = current();
    if (horizontal)
      navigator.YawDegrees(1);
    else
      navigator.PitchDegrees(1);
    if (current() == before) return;
  }
}

// Handlers that let the player's character move, or its keys move it, or not.
TFuncEvalEvent EnableMove(bool enabled) {
  return [enabled](TProgramInfo& info) { GameSession(info).Character().EnableMove(enabled); };
}
TFuncEvalEvent EnableKeyControl(bool enabled) {
  return [enabled](TProgramInfo& info) { GameSession(info).Character().EnableKeyControl(enabled); };
}

// A handler that sets a Boolean field of the game state from the parameter `param`.
TFuncEvalEvent SetStateFrom(bool TGameState::*field, const char* param) {
  return
      [field, param](TProgramInfo& info) { GameSession(info).State().*field = info.ReadVarValue(param).AsBoolean(); };
}

}  // namespace

void DeclarePlayerControlFunctions(TScrUnit& unit) {
  DeclareGameFunction(unit, "IsKeyPress", "const Key: Integer", "Boolean", [](TProgramInfo& info) {
    info.WriteResult(IsVirtualKeyHeld(int(info.ReadVarValue("Key").AsInteger())));
  });
  // The key-up handler sets the flag when the awaited key is released.
  DeclareGameFunction(unit, "SetWaitKeyUp", "const Key: Integer", "", [](TProgramInfo& info) {
    GameSession(info).WaitForKeyRelease(int32_t(info.ReadVarValue("Key").AsInteger()));
  });
  DeclareGameFunction(unit, "GetWaitKeyIsUp", "", "Boolean",
                      [](TProgramInfo& info) { info.WriteResult(GameSession(info).State().WaitKeyReleased); });
  DeclareGameFunction(unit, "SetKeyUpOK", "const State: Boolean", "", [](TProgramInfo& info) {
    GameSession(info).SetKeyReleased(info.ReadVarValue("State").AsBoolean());
  });
  DeclareGameFunction(unit, "DisablePlayerMove", "", "", EnableMove(false));
  DeclareGameFunction(unit, "EnablePlayerMove", "", "", EnableMove(true));
  DeclareGameFunction(unit, "DisableMainActorControl", "", "", EnableKeyControl(false));
  DeclareGameFunction(unit, "EnableMainActorControl", "", "", EnableKeyControl(true));
  const struct {
    const char* Name;
    int32_t State;
  } moves[] = {{"AutoMainActorMoveStop", 0}, {"AutoMainActorWalk", 1},      {"AutoMainActorRun", 2},
               {"AutoMainActorWalkBack", 3}, {"AutoMainActorTurnRight", 4}, {"AutoMainActorTurnLeft", 5}};
  for (const auto& move : moves)
    DeclareGameFunction(unit, move.Name, "", "",
                        [state = move.State](TProgramInfo& info) { GameSession(info).Character().SetAutoMove(state); });
  DeclareGameFunction(unit, "SetAutoAnimation", "const Enabled: Boolean", "",
                      SetStateFrom(&TGameState::ScriptAnimationOverride, "Enabled"));
  DeclareGameFunction(
      unit, "SetMainActorRotation", "const Angle: Integer; const Horizontal: Boolean", "", [](TProgramInfo& info) {
        TurnPlayerTo(*GameSession(info).Parts().GLNavigator1, int32_t(info.ReadVarValue("Angle").AsInteger()),
                     info.ReadVarValue("Horizontal").AsBoolean());
      });
  DeclareGameFunction(unit, "GetMainActorRotation", "const Horizontal: Boolean", "Integer", [](TProgramInfo& info) {
    const TGLNavigator& navigator = *GameSession(info).Parts().GLNavigator1;
    const bool horizontal = info.ReadVarValue("Horizontal").AsBoolean();
    info.WriteResult(TVariant(int32_t(horizontal ? navigator.HorizontalAngle() : navigator.VerticalAngle())));
  });
  DeclareGameFunction(unit, "GetPlayerRotationX", "", "Float", [](TProgramInfo& info) {
    info.WriteResult(TVariant(double(GameSession(info).Parts().GLNavigator1->HorizontalAngle())));
  });
  DeclareGameFunction(unit, "GetPlayerRotationY", "", "Float", [](TProgramInfo& info) {
    info.WriteResult(TVariant(double(GameSession(info).Parts().GLNavigator1->VerticalAngle())));
  });
}

}  // namespace kv
