// The game fields every map object carries beside its engine class (codes of its data rows, its
// four scripts, its mover, its clipping switch) and the standard per-frame handler: the object's
// every-frame script, then distance clipping.
#pragma once
#include <cstdint>

#include "game/object_scripts.h"

namespace kv {

class TGLBaseSceneObject;
class TGameMoveToThread;
class TGameScripts;

// The common block of the game object classes.
struct TGameObjectBlock : TObjectScripts {
  int32_t CodMaterial = -1;  // the object's row of the Material table; -1 for none
  int32_t CodObjeto = 0;     // the object's row of its kind's detail table
  TGameMoveToThread* MoveThread = nullptr;
  bool EnableClipping = false;  // hidden beyond the project's clipping distance
};

// What the per-frame handlers need of the game.
struct TGameObjectContext {
  TGLBaseSceneObject* Player = nullptr;
  int32_t ClippingDistance = 0;  // the project's ClippingDistance
  TGameScripts* Scripts = nullptr;  // runs the every-frame script; none: it does not run
};

// Step 1 of the handlers: the every-frame script, when its source is not empty.
void RunLoopScript(TGLBaseSceneObject& object, TGameObjectBlock& block, const TGameObjectContext& game);
// Distance clipping: hidden when clipping is on and the object is farther than the clipping
// distance from the player (strictly), visible otherwise; written every frame, so an object
// something else hid shows again on the next frame.
void ClipByDistance(TGLBaseSceneObject& object, const TGameObjectBlock& block, const TGameObjectContext& game);
// The standard per-frame handler: RunLoopScript, then ClipByDistance.
void GameObjectProgress(TGLBaseSceneObject& object, TGameObjectBlock& block, const TGameObjectContext& game);

}  // namespace kv
