// The passes that complete a map after the map loader: the child lists, which re-parent objects
// under other objects, and the environment, which gives the viewers the map's fog, lighting and
// colours, the collision manager its gravity and the player character its visibility.
#pragma once
#include <string>
#include <vector>

namespace kv {

class TDataModule1;
class TGLBaseSceneObject;
class TGLDCEManager;
class TGLSceneBuffer;

// The names of a child list "Door#Handle#", each ended by '#' (text after the last '#' is no name).
std::vector<std::string> ParseChildList(const std::string& list);

// For every row of the map file `mapFile` (a game path) with a ChildList, moves each listed object
// found below `scene` (with its subtree, keeping its local transform) under the row's own object.
// A row whose object does not exist moves nothing. A listed object that is the row's object or one
// of its ancestors (the move would tie the tree into a loop), or one whose subtree would then lie
// deeper than TGLBaseSceneObject::kMaxTreeDepth, stays where it is, and the game says so once on
// stderr. A missing map file shows the missing-file box.
void ApplyChildLists(TDataModule1& data, TGLBaseSceneObject* scene, const std::string& mapFile);

// What the environment of a map is applied to.
struct TMapEnvironmentTargets {
  std::vector<TGLSceneBuffer*> Buffers;             // the windowed, then the full-screen viewer's
  TGLDCEManager* Colliders = nullptr;               // takes the map's gravity
  std::vector<TGLBaseSceneObject*> PlayerCharacter;  // shown or hidden by AutoLoadMainActor
};

// Applies the row of Data\MapIndex.zri named like the map file `mapFile`: fog distance, end,
// start, mode and colour, lighting, background and ambient colour and the fog switch to every
// buffer (then sends the fog to its context), the gravity, and the player character's
// visibility. Fog distance and mode texts other than the known ones, and an empty BackgroundColor,
// leave the setting alone. Without a row nothing changes. A missing map index shows the
// missing-file box; a BackgroundColor that is no colour raises EConvertError naming the file and
// the map before anything changes.
void ApplyMapEnvironment(TDataModule1& data, const std::string& mapFile, const TMapEnvironmentTargets& targets);

}  // namespace kv
