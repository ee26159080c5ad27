// The map loader's "MD3Obj" rows: a dummy cube carrying a four-part MD3 character read from its
// folder of the game's Data\Data, placed, scripted and animated from its detail row and its map row.
#include <string>

#include "collision/dce_colliders.h"
#include "core/material/material_library.h"
#include "game/animation_mode_text.h"
#include "game/data_module.h"
#include "game/game_classes.h"
#include "game/map_loader.h"
#include "game/map_row.h"
#include "game/md3_object.h"
#include "game/md3_set.h"
#include "world/shadow_volume.h"

namespace kv {

namespace {

// The four parts, owned by `owner`: legs below the object, torso below legs, head and weapon below
// the torso.
void AddMD3Parts(TGameMD3Object& object, TComponent* owner, const TContentPathResolver* paths) {
  auto part = [&] {
    auto* actor = new TGLActor(owner);
    actor->SetContentPaths(paths);
    actor->SetMaterialLibrary(object.MeshMaterialLibrary);
    return actor;
  };
  object.LegsActor = part();
  object.TorsoActor = part();
  object.HeadActor = part();
  object.WeaponActor = part();
  object.AddChild(object.LegsActor);
  object.LegsActor->AddChild(object.TorsoActor);
  object.TorsoActor->AddChild(object.HeadActor);
  object.TorsoActor->AddChild(object.WeaponActor);
}

}  // namespace

bool TMapLoader::BuildMD3Object(TLoad& load, const TMapRow& row) {
  return ReadDetailRow(world_.Data->CDSMD3Objects, row,
                   [&](TClientDataSet& detail) { BuildMD3ObjectFromDetail(load, row, detail); });
}

void TMapLoader::BuildMD3ObjectFromDetail(TLoad& load, const TMapRow& row, TClientDataSet& detail) {
  auto number = [&](const char* column) { return float(detail.FieldByName(column).AsFloat()); };
  auto integer = [&](const char* column) { return detail.FieldByName(column).AsInteger(); };
  auto text = [&](const char* column) { return detail.FieldByName(column).AsString(); };
  auto& object = *static_cast<TGameMD3Object*>(NewNamedObject(load, TGameMD3Object::StaticClass(), row.Nome));
  object.MeshMaterialLibrary = NewMeshMaterialLibrary();
  AddMD3Parts(object, world_.Owner, world_.Paths);
  TGameObjectBlock& block = object.Game();
  block.CodObjeto = integer("Codigo");
  block.CodMaterial = -1;
  object.Scale()->SetVectorXYZ(number("ScaleX"), number("ScaleY"), number("ScaleZ"));
  object.SetPitchAngle(number("PitchAngle"));
  object.SetRollAngle(number("RollAngle"));
  object.SetTurnAngle(number("TurnAngle"));
  object.TorsoDirectionX = integer("TorsoDirectionX");
  object.TorsoDirectionY = integer("TorsoDirectionY");
  object.HeadDirectionX = integer("HeadDirectionX");
  object.HeadDirectionY = integer("HeadDirectionY");
  LoadMD3ObjectSet(*world_.Scene, object.Name(), MD3ObjectFolder(text("Nome")));
  block.CodMaterial = row.CodMaterial;
  block.CodObjeto = row.CodObjeto;
  object.SetPosition(row.Position);
  object.SetScale(row.Scale);
  ApplyRowAngles(object, row);
  ApplyScripts(block, row);
  world_.ShadowVolume->Occluders().RegisterCaster(&object, 0, scmRecursivelyVisible);
  block.EnableClipping = row.EnableClipping;
  object.InstallLoopHandler(ContextOf(load));  // always: the parts follow their tags every frame
  if (const std::optional<TActorAnimationMode> mode = AnimationModeFromText(text("AnimationMode")))
    for (TGLActor* part : {object.TorsoActor, object.LegsActor, object.HeadActor, object.WeaponActor})
      part->SetAnimationMode(*mode);
  if (const std::string legs = text("Animation1"); !legs.empty()) object.LegsActor->PlayAnimationNamed(legs, false);
  if (const std::string torso = text("Animation2"); !torso.empty()) object.TorsoActor->PlayAnimationNamed(torso, false);
  if (row.Solid) AddCollider(object, row, std::nullopt);  // MD3 objects always move
}

}  // namespace kv
