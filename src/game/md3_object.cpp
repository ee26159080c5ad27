// The maps' MD3 objects.
#include "game/md3_object.h"

#include "game/game_object.h"

namespace kv {

namespace {
// Both callers need all four: LoadMD3Set and AttachMD3Parts use the part pointers without testing
// them.
bool HasParts(const TGameMD3Object& object) {
  return object.LegsActor && object.TorsoActor && object.HeadActor && object.WeaponActor;
}
}  // namespace

void LoadMD3ObjectSet(TGLBaseSceneObject& scene, const std::string& objectName, const std::string& folder) {
  // The cast gives null both for a name not found and for an object of another class.
  auto* object = dynamic_cast<TGameMD3Object*>(scene.FindChildNamed(objectName));
  if (!object || !HasParts(*object)) return;
  // Must precede the two calls below: it reads animation.cfg into the legs' and torso's animation
  // lists.
  LoadMD3Set(folder, PartsOf(*object), object->LegsTags, object->TorsoTags);
  object->TorsoActor->PlayAnimationNamed("TORSO_STAND", false);
  object->LegsActor->PlayAnimationNamed("LEGS_IDLE", false);
}

void MD3ObjectProgress(TGameMD3Object& object, const TGameObjectContext& game) {
  const TMD3Directions directions{object.TorsoDirectionX, object.TorsoDirectionY, object.HeadDirectionX,
                                  object.HeadDirectionY};
  // Without all its parts the object skips only the attachment; the standard handler still runs.
  if (HasParts(object)) AttachMD3Parts(PartsOf(object), object.LegsTags, object.TorsoTags, &directions);
  GameObjectProgress(object, object.Game(), game);
}

}  // namespace kv
