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

// The bitmap of blob `column` of the detail row; an empty picture for an empty blob.
TPicture DetailBitmap(TClientDataSet& detail, const char* column) {
  TPicture picture;
  ReadDetailBlob(detail, column, [&](TStream& stream) {
    // Loaded in full before the picture takes it over, so a stream that is not a readable bitmap
    // raises out through ReadDetailBlob, which names the table and column, and no half-read bitmap
    // reaches the picture.
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromStream(stream);
    picture.TakeGraphic(std::move(bitmap));
  });
  return picture;
}

// Library first, then the name, the order ApplyMapMaterials keeps too. An empty name is passed on
// as it is, so a caller that wants to leave the material alone must test for it.
void SetLibraryMaterial(TGLCustomSceneObject& object, TGLMaterialLibrary* library, const std::string& name) {
  object.Material()->SetMaterialLibrary(library);
  object.Material()->SetLibMaterialName(name);
}

}  // namespace

// The terrain is created before its detail row is read, so it exists even when the callback never
// runs. A master is placed and scripted by then; a plain row is not, because its placement waits
// for the callback.
bool TMapLoader::BuildHeightMap(TLoad& load, const TMapRow& row, TBuildAs as) {
  const bool master = as == TBuildAs::Master;
  auto& terrain = *static_cast<TGameHeightMap*>(NewNamedObject(load, TGameHeightMap::StaticClass(), row.Nome));
  TGameObjectBlock& block = terrain.Game();
  block.CodMaterial = row.CodMaterial;
  block.CodObjeto = row.CodObjeto;
  // The clipping switch is not written, and only an every-frame script gives a handler.
  auto placeAndScript = [&] {
    if (master)
      PlaceFromRow(terrain, row);
    else
      terrain.SetPosition(row.Position);
    ApplyScripts(block, row);
    world_.ShadowVolume->Occluders().RegisterCaster(&terrain, 0, scmRecursivelyVisible);
    SetProgressHandler(terrain, block, load, false);
  };
  // Done before the table is read, so for a master the table's three angles below have the last
  // word.
  if (master) placeAndScript();
  return ReadDetailRow(world_.Data->CDSHeightMaps, row, [&](TClientDataSet& detail) {
    const TDetailRow d{detail};
    // The source is shared, so this replaces the heights of earlier terrains too, and an empty
    // blob puts an empty picture there. The wrap flag below is just as common to all: the last
    // height map built decides it.
    world_.HeightSource->SetPicture(DetailBitmap(detail, "Imagem"));
    terrain.SetHeightDataSource(world_.HeightSource);
    if (!master) placeAndScript();
    world_.HeightSource->SetInfiniteWrap(d.Flag("InfiniteWarp"));
    // Takes the place of the map row's CodMaterial stored above.
    block.CodMaterial = MaterialCodeByName(*world_.Data, d.Text("Nome"));
    terrain.SetCLODPrecision(d.Integer("CLODPrecision"));
    terrain.SetPitchAngle(float(d.Integer("PitchAngle")));
    terrain.SetRollAngle(float(d.Integer("RollAngle")));
    terrain.SetTurnAngle(float(d.Integer("TurnAngle")));
    terrain.SetMaxCLODTriangles(d.Integer("MaxCLODTriangles"));
    terrain.SetOcclusionFrameSkip(d.Integer("OcclusionFrameSkip"));
    terrain.SetQualityDistance(float(d.Integer("QualityDistance")));
    // Any other text, an empty one included, means tesselate always; QualityStyle below falls back
    // to hrsTesselated in the same way.
    terrain.SetOcclusionTesselate(d.Text("OcclusionTesselate") == "TesselateIfVisible" ? totTesselateIfVisible
                                                                                      : totTesselateAlways);
    terrain.SetQualityStyle(d.Text("QualityStyle") == "FullGeometry" ? hrsFullGeometry : hrsTesselated);
    terrain.SetTileSize(d.Integer("TileSize"));
    terrain.SetTilesPerTexture(float(d.Integer("TilesPerTexture")));
    // Linked even when Material is empty, matching the HeightMap rule of ApplyMapMaterials.
    SetLibraryMaterial(terrain, world_.Materials, d.Text("Material"));
    if (!master) {
      // The map row's placement: a valid rotation order replaces the table's angles.
      terrain.SetScale(row.Scale);
      ApplyRowAngles(terrain, row);
    }
    // Comes last, once the terrain has its picture, tile size and, for a plain row, its scale.
    if (row.Solid) AddCollider(terrain, row, csTerrain);
  });
}

// Unlike the height map, the plane is created inside the callback, so no object is left behind
// when ReadDetailRow does not call it.
bool TMapLoader::BuildWaterPlane(TLoad& load, const TMapRow& row) {
  return ReadDetailRow(world_.Data->CDSWaterPlane, row, [&](TClientDataSet& detail) {
    const TDetailRow d{detail};
    auto& water = *static_cast<TGameWaterPlane*>(NewNamedObject(load, TGameWaterPlane::StaticClass(), row.Nome));
    TGameObjectBlock& block = water.Game();
    block.CodObjeto = row.CodObjeto;
    PlaceFromRow(water, row);
    // An empty name leaves the material unlinked, as ApplyMapMaterials does for water planes.
    if (const std::string material = d.Text("Material"); !material.empty())
      SetLibraryMaterial(water, world_.Materials, material);
    water.SetElastic(d.Number("Elastic"));
    water.SetMaximumCatchupIterations(d.Integer("MaximumCatchupIterations"));
    water.SetRainForce(d.Number("RainForce"));
    water.SetRainTimeInterval(d.Integer("RainTimeInterval"));
    water.SetResolution(d.Integer("Resolution"));
    water.SetSimulationFrequency(d.Number("SimulationFrequency"));
    water.SetViscosity(d.Number("Viscosity"));
    ApplyScripts(block, row);
    block.EnableClipping = row.EnableClipping;
    SetProgressHandler(water, block, load);
    water.SetMask(DetailBitmap(detail, "Mask"));
    if (row.Solid) AddCollider(water, row, csBox);
  });
}

}  // namespace kv
