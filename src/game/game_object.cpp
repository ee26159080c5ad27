// The per-frame handlers of game objects.
#include "game/game_object.h"

#include "core/scene/base_scene_object.h"

namespace kv {

void RunLoopScript(TGameObjectBlock& block, const TGameObjectContext& game) {
  if (!block.OnLoopSource.empty() && block.OnLoopProgram && game.RunScript) game.RunScript(block.OnLoopProgram);
}

void ClipByDistance(TGLBaseSceneObject& object, const TGameObjectBlock& block, const TGameObjectContext& game) {
  const float distance = object.DistanceToObject(game.Player);
  object.SetVisible(!(block.EnableClipping && distance > float(game.ClippingDistance)));
}

void GameObjectProgress(TGLBaseSceneObject& object, TGameObjectBlock& block, const TGameObjectContext& game) {
  RunLoopScript(block, game);
  ClipByDistance(object, block, game);
}

}  // namespace kv
