// The player's movement: every tick the keyboard (and, separately, the movement state scripts set)
// becomes one push on Player's dynamic collider, a turn through the navigator, a jump request and
// the choice of the character's animations. The single-mesh character (MainActor) pushes along
// its z; the MD3 character (Legs with Torso) walks and runs along y and jumps along z.
#pragma once
#include <cstdint>
#include <string>

#include "mesh/actor.h"

namespace kv {

class TGLBaseSceneObject;
class TGLNavigator;
struct TGameState;

using TPlayerActor = TGLActor;

// One animation of the character: its name and its milliseconds per frame.
struct TPlayerAnimation {
  std::string Name;
  int32_t Interval = 0;
};

// What the character loader stores for the movement steps.
struct TPlayerMoveValues {
  TPlayerAnimation Walk, Run, Jump, Stand, Turn;       // legs, or the single mesh (its first four)
  TPlayerAnimation Walk2, Run2, Jump2, Stand2, Turn2;  // torso
  double MoveForce = 0, RunForce = 0, JumpForce = 0;   // walk, run and jump pushes
  double TurnForce = 0;                                // degrees per second
  double JumpHeight = 0;
  int32_t JumpSpeed = 0;
};

// The objects the movement works on.
struct TPlayerBody {
  TGLBaseSceneObject* Player = nullptr;  // carries the dynamic collider; pushes without one do nothing
  TGLNavigator* Navigator = nullptr;     // turns Player about its virtual up axis
  TPlayerActor* MainActor = nullptr;
  TPlayerActor* Legs = nullptr;
  TPlayerActor* Torso = nullptr;
};

// The keyboard step (keys polled through IsVirtualKeyHeld by the project's key codes, Shift to
// run). The single mesh moves only while MainActor is visible and PlayerMoveEnabled; the MD3
// character always. ScriptAnimationOverride keeps the animations as scripts set them.
void KeyboardMoveStep(const TPlayerBody& body, const TPlayerMoveValues& values, const TGameState& state, double d);
// The same from AutoMoveState (1 walk, 2 run (MD3 only), 3 walk back, 4 and 5 turn); this step
// switches animations whatever ScriptAnimationOverride says.
void ScriptedMoveStep(const TPlayerBody& body, const TPlayerMoveValues& values, const TGameState& state, double d);

}  // namespace kv
