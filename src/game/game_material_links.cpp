/*
 * Builds the table that tells the material assignment how to link each game class. Every row holds
 * a class record, its link kind and the same accessor, BlockOf, which reaches an object's common
 * block. Rows keep the order of the add calls.
 */
#include "game/game_material_links.h"

#include "game/game_classes.h"

namespace kv {

namespace {
const TGameObjectBlock* BlockOf(const TGLBaseSceneObject& object) {
  return GameBlockOf(const_cast<TGLBaseSceneObject*>(&object));
}
}  // namespace

TMaterialLinkTable GameMaterialLinks() {
  TMaterialLinkTable links;
  auto add = [&](std::initializer_list<const TClassInfo*> classes, TMaterialLink link) {
    for (const TClassInfo* c : classes) links.push_back({c, link, &BlockOf});
  };
  add({TGameCube::StaticClass(), TGamePlane::StaticClass(), TGameSphere::StaticClass(), TGameCone::StaticClass(),
       TGameDisk::StaticClass(), TGameCylinder::StaticClass(), TGameTrapezio::StaticClass(),
       TGameDodecaedro::StaticClass(), TGameIcosaedro::StaticClass(), TGameAnel::StaticClass(), TGameSeta::StaticClass()},
      TMaterialLink::Primitive);
  add({TGameWaterPlane::StaticClass()}, TMaterialLink::WaterPlane);
  add({TGameHeightMap::StaticClass()}, TMaterialLink::HeightMap);
  add({TGameObject::StaticClass()}, TMaterialLink::FreeForm);
  add({TGameAnimObject::StaticClass()}, TMaterialLink::AnimObject);
  // These share the Primitive link but stay in a later call: merging them into the first would
  // move their rows ahead of the water planes.
  add({TGameSprite::StaticClass(), TGameToro::StaticClass()}, TMaterialLink::Primitive);
  add({TGameTree::StaticClass()}, TMaterialLink::Tree);
  return links;
}

}  // namespace kv
