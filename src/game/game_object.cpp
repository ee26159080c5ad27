// The per-frame handlers of game objects.
#include "game/game_object.h"

#include "core/scene/base_scene_object.h"
#include "game/game_scripts.h"

namespace kv {

void RunLoopScript(TGLBaseSceneObject& object, TGameObjectBlock& block, const TGameObjectContext& game) {
  if (game.Scripts && !block.OnLoopSource.empty())
    game.Scripts->Run(block.OnLoopProgram, {object.Name(), "OnLoop"});
}

void ClipByDistance(TGLBaseSceneObject& object, const TGameObjectBlock& block, const TGameObjectContext& game) {
  // Measured before EnableClipping is looked at, so game.Player is used for objects without
  // clipping too.
  const float distance = object.DistanceToObject(game.Player);
  object.SetVisible(!(block.EnableClipping && distance > float(game.ClippingDistance)));
}

// The script goes first, so clipping measures the position it leaves, and any visibility it set on
// the object is overwritten in the same frame.
void GameObjectProgress(TGLBaseSceneObject& object, TGameObjectBlock& block, const TGameObjectContext& game) {
  RunLoopScript(object, block, game);
  ClipByDistance(object, block, game);
}

}  // namespace kv
