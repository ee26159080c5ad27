// The game's reactions to contacts: names for scripts, the map's collision script, the collision
// and interaction scripts of the game object touching the player, and the player's shove of
// movable objects.
#include "collision/dce_colliders.h"
#include "core/math/vector_geometry.h"
#include "core/view/keyboard.h"
#include "game/collision_handling.h"
#include "game/game_classes.h"
#include "game/game_session.h"

namespace kv {

namespace {

constexpr float kPlayerPushLength = 200;

}  // namespace

TGLBaseSceneObject* GameObjectTouchingPlayer(TGLBaseSceneObject& object1, TGLBaseSceneObject& object2) {
  auto contacts = [](TGLBaseSceneObject& object) {
    const TGameKindInfo* kind = GameKindInfoOf(&object);
    return kind && kind->Contacts();
  };
  if (object2.Name() == "Player" && contacts(object1)) return &object1;
  if (object1.Name() == "Player" && contacts(object2)) return &object2;
  return nullptr;
}

void TGameSession::Collision(TGLBaseSceneObject* object1, TGLBaseSceneObject* object2) {
  if (!object1 || !object2) return;
  state_.CollidedName1 = object1->Name();
  state_.CollidedName2 = object2->Name();
  // Scripts may free either object: each is looked at again after every script.
  TObjectWatch first(object1), second(object2);
  scripts_.Run(state_.MapScripts.OnCollision.Text, state_.MapScripts.OnCollision.Program,
               {state_.CurrentMapFile, "OnCollision"});
  if (!first.Get() || !second.Get()) return;
  TGLBaseSceneObject* touching = GameObjectTouchingPlayer(*object1, *object2);
  TObjectScripts* scripts = touching ? ScriptsOf(*touching) : nullptr;
  if (!scripts) return;
  TObjectWatch game(touching);
  const std::string name = touching->Name();
  scripts_.Run(scripts->OnCollisionSource, scripts->OnCollisionProgram, {name, "OnCollision"});
  if (game.Get() && IsVirtualKeyHeld(state_.KeyCodes[gkAction]))
    scripts_.Run(scripts->OnInteractSource, scripts->OnInteractProgram, {name, "OnInteract"});
}

void PlayerCollisionPush(TGLBaseSceneObject& player, TGLBaseSceneObject& other) {
  if (other.Tag() != 1) return;
  const TAffineVector3f v = VectorToAffine(VectorSubtract(other.AbsolutePosition(), player.AbsolutePosition()));
  TGLDCEDynamic* collider = FindOrAddDCEDynamicOfObject(&other);
  collider->ClearAbsolutePush();
  // Coinciding centres give no direction: nothing to push along.
  if (VectorIsZeroAffine(v)) return;
  const TAffineVector3f push = VectorScaleAffine(VectorNormalizeAffine(v), kPlayerPushLength);
  collider->PushAbsolute({push.x, push.y, push.z, 0});
}

}  // namespace kv
