// Player movement with the real collider: the keyboard (held through the KV_KEYS path) and the
// scripted movement state become pushes, turns, jumps and animation choices.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "collision/dce_colliders.h"
#include "collision/navigator.h"
#include "core/view/keyboard.h"
#include "game/game_state.h"
#include "game/player_movement.h"
#include "mesh/morph_target.h"
#include "platform/virtual_keys.h"

namespace kv {
namespace {

// The same constants fill the rig's KeyCodes and the cases' key lists, so a held key always
// matches the slot it is meant for.
constexpr int kUp = VK_UP, kDown = VK_DOWN, kLeft = VK_LEFT, kRight = VK_RIGHT, kJump = VK_SPACE;
constexpr double kTick = 0.1;  // with TurnForce 90 a turn key turns by 9 degrees

// The actors' animations, two frames each from frame 0; "idle" plays at first.
const char* const kAnimations[] = {"idle", "walk", "run", "jump", "stand", "turn",
                                   "walk2", "run2", "jump2", "stand2", "turn2"};

// Gives the actor two morph frames per animation and the animations.
void GiveAnimations(TPlayerActor& actor) {
  // There is no delete for the raw new: the object joins the actor's mesh list, passed to its
  // constructor. The morph targets below are attached in the same way. Each has one vertex,
  // matching the single vertex of the base mesh.
  auto* object = new TMorphableMeshObject(&actor.MeshObjects());
  object->Vertices().AppendXYZ(0, 0, 0);
  // Eleven names give 22 frames, and the name at index i covers frames 2i and 2i + 1; "stand" at
  // index 4 has frames 8 and 9. This count and the start += 2 below must change together, or
  // animations would point past the last frame.
  for (size_t f = 0; f < 2 * std::size(kAnimations); ++f)
    (new TMeshMorphTarget(&object->MorphTargets()))->Vertices().AppendXYZ(float(f), 0, 0);
  int start = 0;
  for (const char* name : kAnimations) {
    TActorAnimation* animation = actor.Animations().AddAnimation();
    animation->SetName(name);
    animation->SetStartFrame(start);
    animation->SetEndFrame(start + 1);
    start += 2;
  }
}

// Player on a floor, settled on the ground, with its three actors and the navigator.
class PlayerRig {
public:
  // Builds the scene first, lets the player fall and settle, and only then fills in the state and
  // values. No movement step runs in here, so the actors still play "idle" when a test takes over.
  PlayerRig() : root_(std::make_unique<TGLBaseSceneObject>()), manager_(std::make_unique<TGLDCEManager>()) {
    manager_->SetGravity(-30);
    auto* floor = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(root_.get());
    TGLDCEStatic* ground = FindOrAddDCEStatic(floor->Behaviours());
    ground->SetShape(csBox);
    ground->SetSize({20, 1, 20, 0});
    ground->SetManager(manager_.get());
    player_ = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(root_.get());
    // Starts above the floor box and falls onto it during the frames below.
    player_->SetPositionXYZ(0, 2, 0);
    collider_ = FindOrAddDCEDynamicOfObject(player_);
    collider_->SetSize({0.5f, 0.5f, 0.5f, 0});
    collider_->SetManager(manager_.get());
    navigator_.SetMovingObject(player_);
    navigator_.SetVirtualUp({0, 1, 0, 0});
    navigator_.SetUseVirtualUp(true);
    for (TPlayerActor** actor : {&mainActor_, &legs_, &torso_}) {
      *actor = TGLBaseSceneObject::CreateAsChild<TPlayerActor>(player_);
      GiveAnimations(**actor);
    }
    // 100 frames of 0.02 make 2 seconds for the fall. The jump and stand cases depend on ground
    // contact, which RunCases asserts before each step.
    Frames(100);
    // The slots are read by position: forward, back, left, right, jump. Swapping two of them would
    // swap the keys' effects.
    state.KeyCodes[0] = kUp, state.KeyCodes[1] = kDown, state.KeyCodes[2] = kLeft, state.KeyCodes[3] = kRight;
    state.KeyCodes[4] = kJump, state.KeyCodes[5] = VK_CONTROL;
    state.PlayerMoveEnabled = true;
    // Numbers the animations 1 to 10 in the order of this list. The case tables expect exactly
    // these numbers, so reordering the list breaks them.
    int interval = 1;
    for (TPlayerAnimation* a : {&values.Walk, &values.Run, &values.Jump, &values.Stand, &values.Turn, &values.Walk2,
                                &values.Run2, &values.Jump2, &values.Stand2, &values.Turn2})
      a->Interval = interval++;
    values.Walk.Name = "walk", values.Run.Name = "run", values.Jump.Name = "jump", values.Stand.Name = "stand";
    values.Turn.Name = "turn", values.Walk2.Name = "walk2", values.Run2.Name = "run2", values.Jump2.Name = "jump2";
    values.Stand2.Name = "stand2", values.Turn2.Name = "turn2";
    // The three forces differ, so the size of a push tells which one was used: 3 for walking, 7
    // for running, 5 for jumping.
    values.MoveForce = 3, values.RunForce = 7, values.JumpForce = 5, values.TurnForce = 90;
    values.JumpHeight = 2, values.JumpSpeed = 5;
  }
  // The held keys live outside the rig, so they are cleared here; otherwise one case's keys would
  // still be down in the next.
  ~PlayerRig() { SetExtraHeldKeys({}); }

  void Frames(int n) {
    // AdvanceTime receives the step and the new total time, which keeps growing over the rig's
    // life, so later calls continue where the settling ended.
    for (int i = 0; i < n; ++i) root_->AdvanceTime(0.02, time_ += 0.02);
  }
  // Replaces the whole set of held keys instead of adding to it. The callback owns its copy of the
  // list, so it stays valid after Hold returns.
  void Hold(std::vector<int> keys) {
    SetExtraHeldKeys([keys = std::move(keys)](int k) { return std::find(keys.begin(), keys.end(), k) != keys.end(); });
  }
  // Hands out plain pointers into the rig, so the result must not outlive it.
  TPlayerBody Body() { return {player_, &navigator_, mainActor_, legs_, torso_}; }
  // The turn of the last steps in degrees, as given to the navigator (left negative).
  float Turned() const { return std::remainder(-navigator_.HorizontalAngle(), 360.0f); }

  TGameState state;
  TPlayerMoveValues values;
  TGLDCEDynamic* collider_ = nullptr;
  TPlayerActor *mainActor_ = nullptr, *legs_ = nullptr, *torso_ = nullptr;
  TGLBaseSceneObject* player_ = nullptr;

private:
  // Members are destroyed in reverse order: the navigator, which points at player_, goes first,
  // then the manager, and the scene tree last. Moving root_ down would change that.
  std::unique_ptr<TGLBaseSceneObject> root_;
  std::unique_ptr<TGLDCEManager> manager_;
  TGLNavigator navigator_;
  double time_ = 0;
};

// One movement step: the starting conditions, then what the collider, the navigator and the actors
// must show afterwards. Push is in the player's own axes. A case in which the step does nothing
// expects "idle", aamNone and 100, the actor's values before any step.
struct TMoveCase {
  const char* Name;
  bool MD3;
  std::vector<int> Keys;
  int AutoMove;  // 0: the keyboard step; else the scripted step with this AutoMoveState
  // Runs after the actor format and AutoMoveState are set and before the step, so it can change
  // either of them or move the player.
  std::function<void(PlayerRig&)> Setup;
  TAffineVector3f Push;
  float Turn;
  const char* Animation;  // the single mesh's or the legs' playing animation after the step
  const char* Torso;      // the torso's (MD3 only)
  TActorAnimationMode Mode;
  int Interval;  // of the single mesh or the legs
  bool Jumping;
};

// Runs exactly one step per case on a new rig, so neither animation nor push carries over from the
// case before. No frame is advanced after the step; the push is read as the step left it, before
// the collider uses it.
void RunCases(const std::vector<TMoveCase>& cases) {
  for (const TMoveCase& c : cases) {
    SCOPED_TRACE(c.Name);
    PlayerRig rig;
    ASSERT_TRUE(rig.collider_->OnGround());
    rig.state.ProjectActorFormat = c.MD3 ? "MD3" : "";
    rig.state.AutoMoveState = c.AutoMove;
    if (c.Setup) c.Setup(rig);
    rig.Hold(c.Keys);
    // The scripted step runs for any AutoMove other than 0, so a table row never exercises both
    // steps.
    if (c.AutoMove)
      ScriptedMoveStep(rig.Body(), rig.values, rig.state, kTick);
    else
      KeyboardMoveStep(rig.Body(), rig.values, rig.state, kTick);
    const TAffineVector3f push = rig.collider_->RelativePush();
    EXPECT_FLOAT_EQ(push.x, c.Push.x);
    EXPECT_FLOAT_EQ(push.y, c.Push.y);
    EXPECT_FLOAT_EQ(push.z, c.Push.z);
    EXPECT_NEAR(rig.Turned(), c.Turn, 1e-4);
    TPlayerActor* actor = c.MD3 ? rig.legs_ : rig.mainActor_;
    EXPECT_EQ(actor->ActiveAnimationName(), c.Animation);
    // The Torso column is compared only for MD3 cases; the text some single-mesh rows have there
    // has no effect.
    if (c.MD3) {
      EXPECT_EQ(rig.torso_->ActiveAnimationName(), c.Torso);
    }
    EXPECT_EQ(actor->AnimationMode(), c.Mode);
    EXPECT_EQ(actor->Interval(), c.Interval);
    EXPECT_EQ(rig.collider_->Jumping(), c.Jumping);
  }
}

// Lifts the player well above the floor and runs two frames so that the collider notices the lost
// contact. At gravity 30 the fall in 0.04 seconds is less than 0.05, so the player is still high
// up when the step runs.
void InTheAir(PlayerRig& rig) {
  rig.player_->SetPositionXYZ(0, 6, 0);
  rig.Frames(2);
}

// Intervals: walk 1, run 2, jump 3, stand 4, turn 5 (the torso's 6 to 10).
TEST(PlayerMovement, SingleMeshKeyboardPushesAlongZAndChoosesItsAnimations) {
  // Forward is negative z. The jump key replaces the walking force instead of adding to it, so up
  // and jump push by 5, not by 3 or 8. ScriptAnimationOverride holds back only the choice of
  // animation: push, mode and interval are still set, which is why that row expects "idle" with
  // aamLoop and 1.
  RunCases({
      {"no key", false, {}, 0, {}, {0, 0, 0}, 0, "stand", "", aamNone, 4, false},
      {"up", false, {kUp}, 0, {}, {0, 0, -3}, 0, "walk", "", aamLoop, 1, false},
      {"down", false, {kDown}, 0, {}, {0, 0, 3}, 0, "walk", "", aamLoopBackward, 1, false},
      {"up and down: down wins", false, {kUp, kDown}, 0, {}, {0, 0, 3}, 0, "walk", "", aamLoopBackward, 1, false},
      {"up and jump", false, {kUp, kJump}, 0, {}, {0, 0, -5}, 0, "jump", "", aamLoop, 3, true},
      {"down and jump", false, {kDown, kJump}, 0, {}, {0, 0, 5}, 0, "jump", "", aamLoopBackward, 3, true},
      {"left", false, {kLeft}, 0, {}, {0, 0, 0}, -9, "stand", "", aamNone, 4, false},
      {"right", false, {kRight}, 0, {}, {0, 0, 0}, 9, "stand", "", aamNone, 4, false},
      {"Shift does not run", false, {kUp, VK_SHIFT}, 0, {}, {0, 0, -3}, 0, "walk", "", aamLoop, 1, false},
      {"PlayerMoveEnabled false", false, {kUp, kLeft}, 0, [](PlayerRig& r) { r.state.PlayerMoveEnabled = false; },
       {0, 0, 0}, 0, "idle", "idle", aamNone, 100, false},
      {"MainActor hidden", false, {kUp}, 0, [](PlayerRig& r) { r.mainActor_->SetVisible(false); }, {0, 0, 0}, 0, "idle", "idle", aamNone, 100, false},
      {"ScriptAnimationOverride", false, {kUp}, 0, [](PlayerRig& r) { r.state.ScriptAnimationOverride = true; },
       {0, 0, -3}, 0, "idle", "idle", aamLoop, 1, false},
      {"in the air, no key: the animation goes on", false, {}, 0,
       [](PlayerRig& r) {
         // Starts an animation other than "idle" and "stand", so the row shows that the step
         // leaves it running. The standing mode and interval 4 are set all the same.
         r.mainActor_->PlayAnimationNamed("walk", false);
         InTheAir(r);
       },
       {0, 0, 0}, 0, "walk", "", aamNone, 4, false},
      {"jump key in the air: push and animation, no jump", false, {kUp, kJump}, 0, InTheAir, {0, 0, -5}, 0, "jump", "",
       aamLoop, 3, false},
  });
}

TEST(PlayerMovement, MD3KeyboardWalksAndRunsAlongYAndJumpsTenfoldAlongZ) {
  // Whether a turn key shows the turn animation depends on what the legs already play, so this
  // puts them in the walk before the step.
  auto walking = [](PlayerRig& r) { r.legs_->PlayAnimationNamed("walk", false); };
  // Forward is negative y here. A jump keeps the walking push and adds JumpForce x 10 along z: 5 x
  // 10 = 50, giving (0, -3, -50). In "down and left from a stand" the two rules mix: the turn
  // picks the animation and interval 5, while the down key's backward loop stays.
  RunCases({
      {"no key", true, {}, 0, {}, {0, 0, 0}, 0, "stand", "stand2", aamNone, 4, false},
      {"up", true, {kUp}, 0, {}, {0, -3, 0}, 0, "walk", "walk2", aamLoop, 1, false},
      {"up with Shift runs", true, {kUp, VK_SHIFT}, 0, {}, {0, -7, 0}, 0, "run", "run2", aamLoop, 2, false},
      {"down", true, {kDown}, 0, {}, {0, 3, 0}, 0, "walk", "walk2", aamLoopBackward, 1, false},
      {"left standing shows the turn", true, {kLeft}, 0, {}, {0, 0, 0}, -9, "turn", "turn2", aamNone, 5, false},
      {"right standing shows the turn", true, {kRight}, 0, {}, {0, 0, 0}, 9, "turn", "turn2", aamNone, 5, false},
      {"left while walking keeps the walk", true, {kUp, kLeft}, 0, walking, {0, -3, 0}, -9, "walk", "walk2", aamLoop,
       1, false},
      {"up and left from a stand: the forward rule again", true, {kUp, kLeft}, 0, {}, {0, -3, 0}, -9, "walk", "walk2",
       aamLoop, 1, false},
      {"down and left from a stand: the turn", true, {kDown, kLeft}, 0, {}, {0, 3, 0}, -9, "turn", "turn2",
       aamLoopBackward, 5, false},
      {"up and jump", true, {kUp, kJump}, 0, {}, {0, -3, -50}, 0, "jump", "jump2", aamLoop, 3, true},
      {"not gated by PlayerMoveEnabled", true, {kUp}, 0, [](PlayerRig& r) { r.state.PlayerMoveEnabled = false; },
       {0, -3, 0}, 0, "walk", "walk2", aamLoop, 1, false},
      {"ScriptAnimationOverride", true, {kUp}, 0, [](PlayerRig& r) { r.state.ScriptAnimationOverride = true; },
       {0, -3, 0}, 0, "idle", "idle", aamLoop, 1, false},
  });
}

TEST(PlayerMovement, ScriptedMovementStatesOneToFiveForBothCharacters) {
  // Set in the first walking case of each character to show that the scripted step picks its
  // animation despite the flag, which stops the keyboard step from doing so.
  auto overridden = [](PlayerRig& r) { r.state.ScriptAnimationOverride = true; };
  // No keys are held, so every push and turn comes from AutoMoveState: 1 forward, 2 run, 3 back, 4
  // left, 5 right. The single mesh does not run, so state 2 leaves it standing.
  RunCases({
      {"single 1 walks", false, {}, 1, overridden, {0, 0, -3}, 0, "walk", "", aamLoop, 1, false},
      {"single 2 does nothing", false, {}, 2, {}, {0, 0, 0}, 0, "stand", "", aamNone, 4, false},
      {"single 3 walks back", false, {}, 3, {}, {0, 0, 3}, 0, "walk", "", aamLoopBackward, 1, false},
      {"single 4 turns left", false, {}, 4, {}, {0, 0, 0}, -9, "stand", "", aamNone, 4, false},
      {"single 5 turns right", false, {}, 5, {}, {0, 0, 0}, 9, "stand", "", aamNone, 4, false},
      {"single, PlayerMoveEnabled false", false, {}, 1, [](PlayerRig& r) { r.state.PlayerMoveEnabled = false; },
       {0, 0, 0}, 0, "idle", "idle", aamNone, 100, false},
      {"MD3 1 walks", true, {}, 1, overridden, {0, -3, 0}, 0, "walk", "walk2", aamLoop, 1, false},
      {"MD3 2 runs", true, {}, 2, {}, {0, -7, 0}, 0, "run", "run2", aamLoop, 2, false},
      {"MD3 3 walks back", true, {}, 3, {}, {0, 3, 0}, 0, "walk", "walk2", aamLoopBackward, 1, false},
      {"MD3 4 turns left", true, {}, 4, {}, {0, 0, 0}, -9, "turn", "turn2", aamNone, 5, false},
      {"MD3 5 turns right", true, {}, 5, {}, {0, 0, 0}, 9, "turn", "turn2", aamNone, 5, false},
  });
}

// The tables check the push a step sets; this test checks that the push really moves the player
// once the collider processes it.
TEST(PlayerMovement, WalkingPushMovesThePlayerAlongItsOwnAxisThroughTheCollider) {
  PlayerRig rig;
  rig.Hold({kUp});
  const float startZ = rig.player_->Position()->Z();
  // Step and frame alternate, so each push is used before the next is set. Both use 0.02, and 20
  // rounds make 0.4 seconds of walking.
  for (int i = 0; i < 20; ++i) {
    KeyboardMoveStep(rig.Body(), rig.values, rig.state, 0.02);
    rig.Frames(1);
  }
  // Forward lowers z. The margin of 0.05 keeps a tiny shift from settling on the floor from
  // passing as a walk.
  EXPECT_LT(rig.player_->Position()->Z(), startZ - 0.05f);
  EXPECT_TRUE(rig.collider_->OnGround());
}

}  // namespace
}  // namespace kv
