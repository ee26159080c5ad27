// "FreeForm" and "AnimObj" rows: a static mesh or an animated actor whose model file is stored in
// a blob of its detail table, with its own material library for the model's materials. Built from
// the map loop, the object exists before its detail table is opened; built as a pointer row's
// master, the table is opened first.
#include <cstdio>

#include "collision/dce_colliders.h"
#include "core/material/material_library.h"
#include "game/animation_mode_text.h"
#include "game/data_module.h"
#include "game/game_classes.h"
#include "game/map_loader.h"
#include "game/map_row.h"
#include "game/start_faults.h"
#include "platform/streams.h"

namespace kv {

namespace {

// The model of the detail row into `mesh`, and the library material the row names; false when the
// row has no model (then neither is given).
bool LoadDetailModel(TGLBaseMesh& mesh, TClientDataSet& detail, TGLMaterialLibrary* materials) {
  const std::string fileName = detail.FieldByName("FileName").AsString();
  // An object without its model shows nothing: said on stderr, naming the cell, and the map goes on.
  auto report = [&](const char* column, const char* why) {
    std::fprintf(stderr, "%s: %s\n", CurrentCellText(detail, column).c_str(), why);
  };
  if (detail.FieldByName("Modelo").AsBytes().empty()) {
    report("Modelo", "no model: the object shows nothing");
    return false;
  }
  if (fileName.empty()) {
    report("FileName", "empty: the model's format is unknown, so it is not read");
    return false;
  }
  ReadDetailBlob(detail, "Modelo", [&](TStream& model) { mesh.LoadModelStream(fileName, model); });
  if (const std::string material = detail.FieldByName("Material").AsString(); !material.empty() && material != "NULL") {
    mesh.Material()->SetMaterialLibrary(materials);
    mesh.Material()->SetLibMaterialName(material);
  }
  return true;
}

}  // namespace

TGLMaterialLibrary* TMapLoader::NewMeshMaterialLibrary(bool texturePaths) {
  auto* library = new TGLMaterialLibrary(world_.Owner);
  library->SetContentPaths(world_.Paths);
  // The objects of a map share the game's decoded pictures: 32 rows of one model decode its
  // pictures once.
  if (world_.Materials) library->SetPictures(world_.Materials->SharedPictures());
  if (texturePaths) library->SetTexturePaths("Textures\\");
  return library;
}

bool TMapLoader::BuildFreeForm(TLoad& load, const TMapRow& row, TBuildAs as) {
  TGameObject* object = nullptr;
  auto create = [&] {
    object = static_cast<TGameObject*>(NewNamedObject(load, TGameObject::StaticClass(), row.Nome));
    object->MeshMaterialLibrary = NewMeshMaterialLibrary();
    object->SetMaterialLibrary(object->MeshMaterialLibrary);
  };
  if (as == TBuildAs::Row) {
    create();
    ApplyCommonSteps(*object, row, load);
  }
  return ReadDetailRow(world_.Data->CDSObjeto, row, [&](TClientDataSet& detail) {
    if (as == TBuildAs::Master) create();
    LoadDetailModel(*object, detail, world_.Materials);
    if (as == TBuildAs::Master) ApplyCommonSteps(*object, row, load);
    if (row.Solid) {
      object->PrepareOctree(3);
      AddCollider(*object, row, csFreeform);
    }
  });
}

bool TMapLoader::BuildAnimObject(TLoad& load, const TMapRow& row, TBuildAs as) {
  const bool master = as == TBuildAs::Master;
  TGameAnimObject* object = nullptr;
  auto create = [&] {
    object = static_cast<TGameAnimObject*>(NewNamedObject(load, TGameAnimObject::StaticClass(), row.Nome));
    // A master's library has no texture paths, and takes its place after the model was read.
    object->MeshMaterialLibrary = NewMeshMaterialLibrary(!master);
    if (!master) object->SetMaterialLibrary(object->MeshMaterialLibrary);
  };
  if (!master) {
    create();
    ApplyCommonSteps(*object, row, load);
  }
  return ReadDetailRow(world_.Data->CDSAnimObject, row, [&](TClientDataSet& detail) {
    if (master) create();
    const TDetailRow d{detail};
    const bool loaded = LoadDetailModel(*object, detail, world_.Materials);
    if (loaded && !master) {
      if (const std::optional<TActorAnimationMode> mode = AnimationModeFromText(d.Text("AnimationMode")))
        object->SetAnimationMode(*mode);
      if (const std::string animation = d.Text("Animation"); !animation.empty())
        object->PlayAnimationNamed(animation, false);
    }
    if (master) {
      object->SetMaterialLibrary(object->MeshMaterialLibrary);
      ApplyCommonSteps(*object, row, load);
    }
    // An animated row always moves; a master may stand still. The collision engine reads triangles
    // only from free forms, and a free-form collider on an actor would fail every collision step
    // and stop the game, so a still actor stands as its box.
    if (row.Solid) AddCollider(*object, row, master ? std::optional<int>(csBox) : std::nullopt);
  });
}

}  // namespace kv
