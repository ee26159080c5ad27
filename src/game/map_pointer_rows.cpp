// Pointer rows: a proxy that draws another object of the map (its master, the row's Reference) in
// its own place with its own scripts and collider rules.
#include "collision/dce_colliders.h"
#include "game/data_module.h"
#include "game/game_classes.h"
#include "game/map_loader.h"
#include "game/map_row.h"
#include "world/shadow_volume.h"

namespace kv {

namespace {

// What a pointer to `named` draws: a pointer row's proxy that holds nothing of its own draws its
// master's content exactly, so a pointer of a pointer draws that master itself. A chain of N such
// rows then draws N objects a frame, not N^2/2 through nested proxies. Each pointer is resolved
// when it is built, so one step reaches the end of the chain.
TGLBaseSceneObject* DrawnMaster(TGLBaseSceneObject* named) {
  auto* pointer = dynamic_cast<TGLProxyObject*>(named);
  if (!pointer || !pointer->MasterObject() || pointer->ProxyOptions() != pooObjects || pointer->ChildCount() > 0)
    return named;
  return pointer->MasterObject();
}

}  // namespace

TGLProxyObject& TMapLoader::NewPointer(TLoad& load, const TMapRow& row, TGameKind kind) {
  LoadReferencedObject(load, row.Reference);
  auto& proxy = *static_cast<TGLProxyObject*>(NewNamedObject(load, GameKindInfo(kind).Class, row.Nome));
  PlaceFromRow(proxy, row);
  // A row that names itself gets no master: a proxy of itself would recurse without end.
  TGLBaseSceneObject* master = FindSceneObject(load, row.Reference);
  proxy.SetMasterObject(master == &proxy ? nullptr : DrawnMaster(master));
  proxy.SetProxyOptions(pooObjects);
  proxy.InvalidateTransform();
  ApplyScripts(AsGameObject(&proxy)->Game(), row);
  return proxy;
}

void TMapLoader::CopyMasterBehaviours(TLoad& load, TGLProxyObject& proxy, const TMapRow& row) {
  TGLBaseSceneObject* master = FindSceneObject(load, row.Reference);
  if (master && master != &proxy && master->HasBehaviours()) proxy.Behaviours().Assign(&master->Behaviours());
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
    CopyMasterBehaviours(load, *proxy, row);
  }
  return true;
}

}  // namespace kv
