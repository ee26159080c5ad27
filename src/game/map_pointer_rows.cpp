// Pointer rows: a proxy that draws another object of the map (its master, the row's Reference) in
// its own place with its own scripts and collider rules.
#include "collision/dce_colliders.h"
#include "game/data_module.h"
#include "game/game_classes.h"
#include "game/map_loader.h"
#include "game/map_row.h"
#include "world/shadow_volume.h"

namespace kv {

TGLProxyObject& TMapLoader::NewPointer(TLoad& load, const TMapRow& row, TGameKind kind) {
  LoadReferencedObject(load, row.Reference);
  auto& proxy = *static_cast<TGLProxyObject*>(NewNamedObject(load, GameKindInfo(kind).Class, row.Nome));
  PlaceFromRow(proxy, row);
  // A row that names itself gets no master: a proxy of itself would recurse without end.
  TGLBaseSceneObject* master = FindSceneObject(load, row.Reference);
  proxy.SetMasterObject(master == &proxy ? nullptr : master);
  proxy.SetProxyOptions(pooObjects);
  proxy.InvalidateTransform();
  ApplyScripts(AsGameObject(&proxy)->Game(), row);
  return proxy;
}

void TMapLoader::CopyMasterBehaviours(TGLProxyObject& proxy) {
  TGLBaseSceneObject* master = proxy.MasterObject();
  if (master && master->HasBehaviours()) proxy.Behaviours().Assign(&master->Behaviours());
}

bool TMapLoader::BuildPointer(TLoad& load, const TMapRow& row, TGameKind kind) {
  TGLProxyObject* proxy = &NewPointer(load, row, kind);
  TGameObjectBlock& block = AsGameObject(proxy)->Game();
  world_.ShadowVolume->Occluders().RegisterCaster(proxy, 0, scmRecursivelyVisible);
  const bool terrain = kind == TGameKind::HeightMapPointer;
  if (!terrain) block.EnableClipping = row.EnableClipping;
  SetProgressHandler(*proxy, block, load, !terrain);
  if (kind == TGameKind::SetaPointer) {
    TGLDCEStatic* body = FindOrAddDCEStatic(proxy->Behaviours());
    body->SetManager(world_.Colliders);
    body->SetBounceFactor(0);
    body->SetFriction(20);
    body->SetShape(csBox);
  } else if (kind != TGameKind::ObjectPointer) {
    CopyMasterBehaviours(*proxy);
  }
  return true;
}

}  // namespace kv
