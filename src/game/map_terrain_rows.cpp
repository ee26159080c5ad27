// "HeightMap" and "WaterPlane" rows: terrains over the main window's one height source (the
// picture of the last height map loaded shows in every terrain), and rippling water planes, each
// set from its detail table.
#include "collision/dce_colliders.h"
#include "core/material/material_library.h"
#include "game/data_module.h"
#include "game/game_classes.h"
#include "game/map_loader.h"
#include "game/map_row.h"
#include "game/material_loading.h"
#include "platform/streams.h"
#include "world/height_data.h"
#include "world/shadow_volume.h"

namespace kv {

namespace {

constexpr const char* kHeightMapFile = "Data\\HeightMap.zrd";
constexpr const char* kWaterPlaneFile = "Data\\WaterPlane.zrd";

// The bitmap of blob `column` of the detail row; an empty picture for an empty blob.
TPicture DetailBitmap(TClientDataSet& detail, const char* column) {
  TPicture picture;
  ReadDetailBlob(detail, column, [&](TStream& stream) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromStream(stream);
    picture.TakeGraphic(std::move(bitmap));
  });
  return picture;
}

void SetLibraryMaterial(TGLCustomSceneObject& object, TGLMaterialLibrary* library, const std::string& name) {
  object.Material()->SetMaterialLibrary(library);
  object.Material()->SetLibMaterialName(name);
}

}  // namespace

bool TMapLoader::BuildHeightMap(TLoad& load, const TMapRow& row, TBuildAs as) {
  const bool master = as == TBuildAs::Master;
  auto& terrain = *static_cast<TGameHeightMap*>(NewNamedObject(load, TGameHeightMap::StaticClass(), row.Nome));
  TGameObjectBlock& block = terrain.Game();
  block.CodMaterial = row.CodMaterial;
  block.CodObjeto = row.CodObjeto;
  // The clipping switch is not written, and only an every-frame script gives a handler.
  auto placeAndScript = [&] {
    terrain.SetPosition(row.Position);
    if (master) {
      terrain.SetScale(row.Scale);
      ApplyRowAngles(terrain, row);
    }
    ApplyScripts(block, row);
    world_.ShadowVolume->Occluders().RegisterCaster(&terrain, 0, scmRecursivelyVisible);
    SetProgressHandler(terrain, block, load, false);
  };
  if (master) placeAndScript();
  return ReadTable(world_.Data->CDSHeightMaps, kHeightMapFile, CodeFilter("Cod", row.CodObjeto), [&](TClientDataSet& detail) {
    auto integer = [&](const char* column) { return detail.FieldByName(column).AsInteger(); };
    auto text = [&](const char* column) { return detail.FieldByName(column).AsString(); };
    world_.HeightSource->SetPicture(DetailBitmap(detail, "Imagem"));
    terrain.SetHeightDataSource(world_.HeightSource);
    if (!master) placeAndScript();
    world_.HeightSource->SetInfiniteWrap(detail.FieldByName("InfiniteWarp").AsBoolean());
    block.CodMaterial = MaterialCodeByName(*world_.Data, text("Nome"));
    terrain.SetCLODPrecision(integer("CLODPrecision"));
    terrain.SetPitchAngle(float(integer("PitchAngle")));
    terrain.SetRollAngle(float(integer("RollAngle")));
    terrain.SetTurnAngle(float(integer("TurnAngle")));
    terrain.SetMaxCLODTriangles(integer("MaxCLODTriangles"));
    terrain.SetOcclusionFrameSkip(integer("OcclusionFrameSkip"));
    terrain.SetQualityDistance(float(integer("QualityDistance")));
    terrain.SetOcclusionTesselate(text("OcclusionTesselate") == "TesselateIfVisible" ? totTesselateIfVisible
                                                                                      : totTesselateAlways);
    terrain.SetQualityStyle(text("QualityStyle") == "FullGeometry" ? hrsFullGeometry : hrsTesselated);
    terrain.SetTileSize(integer("TileSize"));
    terrain.SetTilesPerTexture(float(integer("TilesPerTexture")));
    SetLibraryMaterial(terrain, world_.Materials, text("Material"));
    if (!master) {
      // The map row's placement: a valid rotation order replaces the table's angles.
      terrain.SetScale(row.Scale);
      ApplyRowAngles(terrain, row);
    }
    if (row.Solid) AddCollider(terrain, row, csTerrain);
  });
}

bool TMapLoader::BuildWaterPlane(TLoad& load, const TMapRow& row) {
  return ReadTable(world_.Data->CDSWaterPlane, kWaterPlaneFile, CodeFilter("Codigo", row.CodObjeto), [&](TClientDataSet& detail) {
    auto number = [&](const char* column) { return float(detail.FieldByName(column).AsFloat()); };
    auto integer = [&](const char* column) { return detail.FieldByName(column).AsInteger(); };
    auto& water = *static_cast<TGameWaterPlane*>(NewNamedObject(load, TGameWaterPlane::StaticClass(), row.Nome));
    TGameObjectBlock& block = water.Game();
    block.CodObjeto = row.CodObjeto;
    water.SetPosition(row.Position);
    water.SetScale(row.Scale);
    ApplyRowAngles(water, row);
    if (const std::string material = detail.FieldByName("Material").AsString(); !material.empty())
      SetLibraryMaterial(water, world_.Materials, material);
    water.SetElastic(number("Elastic"));
    water.SetMaximumCatchupIterations(integer("MaximumCatchupIterations"));
    water.SetRainForce(number("RainForce"));
    water.SetRainTimeInterval(integer("RainTimeInterval"));
    water.SetResolution(integer("Resolution"));
    water.SetSimulationFrequency(number("SimulationFrequency"));
    water.SetViscosity(number("Viscosity"));
    ApplyScripts(block, row);
    block.EnableClipping = row.EnableClipping;
    SetProgressHandler(water, block, load);
    water.SetMask(DetailBitmap(detail, "Mask"));
    if (row.Solid) AddCollider(water, row, csBox);
  });
}

}  // namespace kv
