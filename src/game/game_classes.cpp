// The kind table of the game object classes.
#include "game/game_classes.h"
#include "game/game_effects.h"
#include "game/game_gui_classes.h"
#include "game/md3_object.h"

#include <array>

#include "platform/assertion.h"

namespace kv {

namespace {

template <class T>
TGameKindInfo Row(TGameHandler handler) {
  return {T::kKind, T::StaticClass(), handler};
}

std::array<TGameKindInfo, kGameKindCount> MakeKinds() {
  using H = TGameHandler;
  const H S = H::Standard;
  std::array<TGameKindInfo, kGameKindCount> rows = {
      Row<TGameCube>(S), Row<TGameSphere>(S), Row<TGamePlane>(S), Row<TGameCone>(S), Row<TGameDisk>(S),
      Row<TGameCylinder>(S), Row<TGameToro>(S), Row<TGameAnel>(S), Row<TGameSeta>(S), Row<TGameTrapezio>(S),
      Row<TGameDodecaedro>(S), Row<TGameIcosaedro>(S), Row<TGameObject>(S), Row<TGameAnimObject>(S),
      Row<TGameTree>(S), Row<TGameWaterPlane>(S), Row<TGameSprite>(S), Row<TGameCamera>(S),
      Row<TGameCubeArea>(S), Row<TGameSphereArea>(S), Row<TGameCylinderArea>(S),
      Row<TGameCubePointer>(S), Row<TGameSpherePointer>(S), Row<TGamePlanePointer>(S), Row<TGameConePointer>(S),
      Row<TGameDiskPointer>(S), Row<TGameCylinderPointer>(S), Row<TGameToroPointer>(S), Row<TGameAnelPointer>(S),
      Row<TGameSetaPointer>(S), Row<TGameTrapezioPointer>(S), Row<TGameDodecaedroPointer>(S),
      Row<TGameIcosaedroPointer>(S), Row<TGameObjectPointer>(S), Row<TGameAnimObjectPointer>(S),
      Row<TGameTreePointer>(S),
      Row<TGameHeightMap>(H::LoopScript), Row<TGameHeightMapPointer>(H::LoopScript), Row<TGameMD3Object>(H::MD3),
      Row<TGameLight>(H::None), Row<TGameSkyBox>(H::None),
      Row<TGameGUIForm>(H::None), Row<TGameGUIPanel>(H::None), Row<TGameGUICheckBox>(H::None),
      Row<TGameGUIEdit>(H::None), Row<TGameGUILabel>(H::None), Row<TGameGUIButton>(H::Click),
      Row<TGameFireEfect>(H::None), Row<TGameRayEfect>(H::None)};
  for (size_t i = 0; i < rows.size(); ++i) {
    KV_ASSERT(int(rows[i].Kind) == int(i));
    RegisterClass(rows[i].Class);
    // Scripts may replace the scripts of every kind up to the terrains.
    if (rows[i].Kind < TGameKind::HeightMap) ScriptReplaceableKinds().set(size_t(rows[i].Kind));
  }
  // Stored effect collections recreate the effect classes by name.
  AddXCollectionItemClass<TGameFireEfect>();
  AddXCollectionItemClass<TGameRayEfect>();
  return rows;
}

const std::array<TGameKindInfo, kGameKindCount>& Kinds() {
  static const std::array<TGameKindInfo, kGameKindCount> kinds = MakeKinds();
  return kinds;
}

// The classes are found by name from the start.
const bool kRegistered = (Kinds(), true);

}  // namespace

std::span<const TGameKindInfo> GameKinds() { return Kinds(); }

const TGameKindInfo& GameKindInfo(TGameKind kind) { return Kinds()[size_t(kind)]; }

IGameObject* AsGameObject(TObject* object) { return dynamic_cast<IGameObject*>(object); }

TGameObjectBlock* GameBlockOf(TObject* object) {
  IGameObject* game = AsGameObject(object);
  return game ? &game->Game() : nullptr;
}

TGameObjectKinds KindSet(std::initializer_list<TGameKind> kinds) {
  TGameObjectKinds set;
  for (TGameKind kind : kinds) set.set(size_t(kind));
  return set;
}

bool IsOfKind(TObject* object, const TGameObjectKinds& kinds) {
  const IGameObject* game = AsGameObject(object);
  return game && kinds.test(size_t(game->GameKind()));
}

void InstallProgressHandler(TGLBaseSceneObject& object, TGameObjectBlock& block, TGameHandler family,
                            std::shared_ptr<const TGameObjectContext> context) {
  switch (family) {
    case TGameHandler::Standard:
      object.OnProgress = [&object, &block, context](TObject*, double, double) {
        GameObjectProgress(object, block, *context);
      };
      break;
    case TGameHandler::MD3:
      if (auto* md3 = dynamic_cast<TGameMD3Object*>(&object))
        object.OnProgress = [md3, context](TObject*, double, double) { MD3ObjectProgress(*md3, *context); };
      break;
    case TGameHandler::LoopScript:
      object.OnProgress = [&object, &block, context](TObject*, double, double) {
        RunLoopScript(object, block, *context);
      };
      break;
    case TGameHandler::Click:
    case TGameHandler::None:
      break;
  }
}

}  // namespace kv
