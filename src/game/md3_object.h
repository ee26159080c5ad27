// The maps' MD3 objects: loading an object's set from its folder, and its per-frame handler.
#pragma once
#include <string>

#include "game/game_classes.h"
#include "game/md3_set.h"

namespace kv {

struct TGameObjectContext;

// The parts of an MD3 object.
inline TMD3Parts PartsOf(const TGameMD3Object& object) {
  return {object.LegsActor, object.TorsoActor, object.HeadActor, object.WeaponActor};
}

// Loads the set of the game folder `folder` into the MD3 object named `objectName` below `scene`
// (any depth, any case), then starts "TORSO_STAND" on its torso and "LEGS_IDLE" on its legs.
// Nothing when no MD3 object with its parts has that name; a missing or damaged set file raises (naming it).
void LoadMD3ObjectSet(TGLBaseSceneObject& scene, const std::string& objectName, const std::string& folder);

// Every frame: the parts (when it has them) on their tags with the object's look directions, then the every-frame
// script and distance clipping of the standard handler.
void MD3ObjectProgress(TGameMD3Object& object, const TGameObjectContext& game);

}  // namespace kv
