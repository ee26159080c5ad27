// Keyboard and scripted movement of the player character.
#include "game/player_movement.h"

#include "collision/dce_colliders.h"
#include "collision/navigator.h"
#include "core/view/keyboard.h"
#include "game/game_state.h"
#include "platform/virtual_keys.h"

namespace kv {

namespace {

// One step's choices: the push, whether anything moved, and the animation targets.
struct TMoveStep {
  // Body and Values are references, so a step must not outlive the arguments of the call that made
  // it.
  const TPlayerBody& Body;
  const TPlayerMoveValues& Values;
  // Null when the player has no dynamic collider. Jumps and pushes are then left out and the
  // player never counts as on the ground, while turns and animations still work.
  TGLDCEDynamic* Collider;
  double D;
  // Starts at zero. Later choices overwrite a component instead of adding to it, so the last one
  // made for an axis counts.
  TAffineVector3f Push{};
  bool Moved = false;
  std::string Target, TorsoTarget;  // single mesh or legs; torso

  TMoveStep(const TPlayerBody& body, const TPlayerMoveValues& values, double d)
      : Body(body), Values(values), Collider(DynamicColliderOf(body.Player)), D(d) {}

  static TGLDCEDynamic* DynamicColliderOf(TGLBaseSceneObject* object) {
    if (!object) return nullptr;
    const int index = object->Behaviours().FindIndexOfClass<TGLDCEDynamic>();
    return index < 0 ? nullptr : static_cast<TGLDCEDynamic*>(object->Behaviours().ItemAt(index));
  }
  bool OnGround() const { return Collider && Collider->OnGround(); }
  // Only turning is scaled by D: with TurnForce 90 and D 0.02, one step turns by 1.8 degrees.
  // Pushes are handed to the collider as they are.
  void Turn(double sign) { Body.Navigator->YawDegrees(float(sign * D * Values.TurnForce)); }
  // Chooses `animation` for `actor`: its name as the target, its interval at once.
  static void Choose(TPlayerActor* actor, const TPlayerAnimation& animation, std::string& target) {
    // The name is only noted here and played by a Switch call at the end of the step. A later
    // choice can therefore replace an earlier one without the first animation ever starting.
    target = animation.Name;
    actor->SetInterval(animation.Interval);
  }
  void ChooseLegs(const TPlayerAnimation& legs, const TPlayerAnimation& torso) {
    Choose(Body.Torso, torso, TorsoTarget);
    Choose(Body.Legs, legs, Target);
  }
  void SetModes(TActorAnimationMode mode) {
    Body.Torso->SetAnimationMode(mode);
    Body.Legs->SetAnimationMode(mode);
  }
  void StartJump() {
    if (Collider) Collider->StartJump(float(Values.JumpHeight), float(Values.JumpSpeed));
  }
  static void Switch(TPlayerActor* actor, const std::string& target) {
    // Without this test a running animation would be started again on every tick.
    if (actor->ActiveAnimationName() != target) actor->PlayAnimationNamed(target, false);
  }
  void SwitchSingle() { Switch(Body.MainActor, Target); }
  void SwitchMD3() {
    Switch(Body.Torso, TorsoTarget);
    Switch(Body.Legs, Target);
  }
  void PushWhenMoved() {
    // Turning alone does not set Moved, so it gives no push.
    if (Moved && Collider) Collider->PushRelative(Push);
  }
};

bool IsMD3(const TGameState& state) { return state.ProjectActorFormat == "MD3"; }

// Asked only for the single mesh; the MD3 branches are taken before this test.
bool SingleMeshMayMove(const TPlayerBody& body, const TGameState& state) {
  return body.MainActor->Visible() && state.PlayerMoveEnabled;
}

// Single mesh, both steps: the stand target on ground (none in the air) with the stand interval.
void StartSingleMesh(TMoveStep& step) {
  step.Target = step.OnGround() ? step.Values.Stand.Name : std::string();
  step.Body.MainActor->SetInterval(step.Values.Stand.Interval);
}

// Single mesh: a walk along z, forward (-MoveForce, loop) or backward (+MoveForce, loop backward).
void WalkSingleMesh(TMoveStep& step, double sign) {
  step.Push.z = float(sign * step.Values.MoveForce);
  TMoveStep::Choose(step.Body.MainActor, step.Values.Walk, step.Target);
  step.Body.MainActor->SetAnimationMode(sign < 0 ? aamLoop : aamLoopBackward);
  step.Moved = true;
}

// MD3: both parts stand, with the stand intervals.
void StartMD3(TMoveStep& step) { step.ChooseLegs(step.Values.Stand, step.Values.Stand2); }

// MD3: forward along y, running with `run`, else walking; loop.
void ForwardMD3(TMoveStep& step, bool run) {
  step.Push.y = float(-(run ? step.Values.RunForce : step.Values.MoveForce));
  if (run)
    step.ChooseLegs(step.Values.Run, step.Values.Run2);
  else
    step.ChooseLegs(step.Values.Walk, step.Values.Walk2);
  step.SetModes(aamLoop);
  step.Moved = true;
}

void BackwardMD3(TMoveStep& step) {
  step.Push.y = float(step.Values.MoveForce);
  step.ChooseLegs(step.Values.Walk, step.Values.Walk2);
  step.SetModes(aamLoopBackward);
  step.Moved = true;
}

void KeyboardSingleMesh(TMoveStep& step, const TGameState& state) {
  auto held = [&](TGameKey key) { return IsVirtualKeyHeld(state.KeyCodes[key]); };
  StartSingleMesh(step);
  // The keys are handled in order and later ones win: with up and down both held, the step ends as
  // a backward walk.
  if (held(gkUp)) WalkSingleMesh(step, -1);
  if (held(gkDown)) WalkSingleMesh(step, +1);
  if (held(gkLeft)) step.Turn(-1);
  if (held(gkRight)) step.Turn(+1);
  // A jump comes after the walk and replaces both its push along z and its target. Without up or
  // down held, the push stays zero and only StartJump acts.
  if (held(gkJump)) {
    if (held(gkUp)) step.Push.z = float(-step.Values.JumpForce);
    if (held(gkDown)) step.Push.z = float(step.Values.JumpForce);
    step.StartJump();
    TMoveStep::Choose(step.Body.MainActor, step.Values.Jump, step.Target);
    step.Moved = true;
  }
  // The override holds back only the switch to another animation. Intervals, modes, turns and
  // pushes still take effect.
  if (!state.ScriptAnimationOverride) step.SwitchSingle();
  step.PushWhenMoved();
}

void KeyboardMD3(TMoveStep& step, const TGameState& state) {
  auto held = [&](TGameKey key) { return IsVirtualKeyHeld(state.KeyCodes[key]); };
  // Kept as a lambda because it has to run again after a turn has replaced the leg and torso
  // choices.
  auto forward = [&] {
    if (held(gkUp)) ForwardMD3(step, IsVirtualKeyHeld(VK_SHIFT));
  };
  // The legs' playing animation before this step chose anything: turning shows the turn
  // animations only from a stand.
  const std::string playing = step.Body.Legs->ActiveAnimationName();
  // Compares the legs only; the torso's animation has no say.
  const bool walkingOrRunning = playing == step.Values.Walk.Name || playing == step.Values.Run.Name;
  StartMD3(step);
  forward();
  if (held(gkDown)) BackwardMD3(step);
  // With both keys held the two turns cancel out, as each uses the same angle with the opposite
  // sign.
  for (auto [key, sign] : {std::pair{gkLeft, -1.0}, {gkRight, +1.0}}) {
    if (!held(key)) continue;
    step.Turn(sign);
    // A character already walking or running keeps the choice made above and only changes its
    // heading.
    if (walkingOrRunning) continue;
    step.ChooseLegs(step.Values.Turn, step.Values.Turn2);
    // From a stand the turn animations were just chosen, so a held up key must choose walk or run
    // again to win over them.
    forward();
  }
  if (held(gkJump)) {
    // This sets z, while the walk set y, so both parts stay in the push: MoveForce 3 and JumpForce
    // 2 with up held, not running, give y -3 and z -20.
    if (held(gkUp)) step.Push.z = float(-step.Values.JumpForce * 10);
    if (held(gkDown)) step.Push.z = float(step.Values.JumpForce * 10);
    step.StartJump();
    step.ChooseLegs(step.Values.Jump, step.Values.Jump2);
    step.Moved = true;
  }
  if (!state.ScriptAnimationOverride) step.SwitchMD3();
  step.PushWhenMoved();
}

}  // namespace

void KeyboardMoveStep(const TPlayerBody& body, const TPlayerMoveValues& values, const TGameState& state, double d) {
  // Each call begins with a new step, so no push or target carries over from the tick before.
  TMoveStep step(body, values, d);
  if (IsMD3(state)) {
    KeyboardMD3(step, state);
  } else if (SingleMeshMayMove(body, state)) {
    KeyboardSingleMesh(step, state);
  }
}

void ScriptedMoveStep(const TPlayerBody& body, const TPlayerMoveValues& values, const TGameState& state, double d) {
  TMoveStep step(body, values, d);
  const int32_t move = state.AutoMoveState;
  if (IsMD3(state)) {
    // Standing is the starting choice, so a state that matches no case below shows the stand
    // animations and pushes nothing.
    StartMD3(step);
    if (move == 1 || move == 2) ForwardMD3(step, move == 2);
    if (move == 3) BackwardMD3(step);
    // 4 turns with the same sign as the left key and 5 with that of the right key.
    if (move == 4 || move == 5) {
      step.Turn(move == 4 ? -1 : +1);
      step.ChooseLegs(values.Turn, values.Turn2);
    }
    // Unlike the keyboard step, this one switches without looking at ScriptAnimationOverride.
    step.SwitchMD3();
  } else {
    // Leaves before anything is chosen, so a hidden or disabled mesh keeps its interval, animation
    // and place.
    if (!SingleMeshMayMove(body, state)) return;
    StartSingleMesh(step);
    if (move == 1) WalkSingleMesh(step, -1);
    if (move == 3) WalkSingleMesh(step, +1);
    // A turn changes only the heading here; the target chosen by StartSingleMesh stays.
    if (move == 4 || move == 5) step.Turn(move == 4 ? -1 : +1);
    step.SwitchSingle();
  }
  step.PushWhenMoved();
}

}  // namespace kv
