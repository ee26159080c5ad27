// The game's reactions to contacts: names for scripts, the map's collision script, the collision
// and interaction scripts of the game object touching the player, and the player's shove of
// movable objects.
#include <algorithm>
#include <string_view>

#include "collision/dce_colliders.h"
#include "core/math/vector_geometry.h"
#include "core/view/keyboard.h"
#include "game/collision_handling.h"
#include "game/main_form.h"

namespace kv {

namespace {

// The game object classes whose collision and interaction scripts a contact with "Player" runs,
// in the order they are tried (none inherits from another).
constexpr std::string_view kCollisionClasses[] = {
    "TGameCube", "TGameCone", "TGameAnimObject", "TGameAnimObjectPointer", "TGameTree", "TGameTreePointer",
    "TGameHeightMap", "TGameHeightMapPointer", "TGameObject", "TGameObjectPointer", "TGameCubePointer",
    "TGameCubeArea", "TGameSphereArea", "TGameCylinderArea", "TGamePlane", "TGamePlanePointer", "TGameSphere",
    "TGameSpherePointer", "TGameConePointer", "TGameDisk", "TGameDiskPointer", "TGameCylinder",
    "TGameCylinderPointer", "TGameTrapezio", "TGameTrapezioPointer", "TGameDodecaedro", "TGameDodecaedroPointer",
    "TGameIcosaedro", "TGameIcosaedroPointer", "TGameAnel", "TGameAnelPointer", "TGameSeta", "TGameSetaPointer",
    "TGameToro", "TGameToroPointer", "TGameMD3Object", "TGameWaterPlane"};

constexpr float kPlayerPushLength = 200;

}  // namespace

TGLBaseSceneObject* GameObjectTouchingPlayer(TGLBaseSceneObject& object1, TGLBaseSceneObject& object2) {
  for (std::string_view kind : kCollisionClasses) {
    if (object1.ClassName() == kind && object2.Name() == "Player") return &object1;
    if (object2.ClassName() == kind && object1.Name() == "Player") return &object2;
  }
  return nullptr;
}

void TMainForm::GLDCEManager1Collision(TObject*, TGLBaseSceneObject* object1, TGLBaseSceneObject* object2) {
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

void TMainForm::ConnectCollisionHandlers() {
  auto handler = [this](TObject* sender, TGLBaseSceneObject* object1, TGLBaseSceneObject* object2,
                        const TDCECollision&) { GLDCEManager1Collision(sender, object1, object2); };
  GLDCEManager1->OnCollision = handler;
  GLDCEManager2->OnCollision = handler;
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
