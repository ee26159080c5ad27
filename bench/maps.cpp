// Maps: building a generated map of 5,000 primitive rows without scripts (the table cache cold, so
// the map file is parsed, and warm) and unloading it again.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "collision/dce_manager.h"
#include "core/material/material_library.h"
#include "core/scene/scene_graph.h"
#include "game/data_module.h"
#include "game/main_form.h"
#include "game/map_loader.h"
#include "game/script_calls.h"
#include "game/table_presets.h"
#include "platform/content_path.h"
#include "platform/table_cache.h"
#include "world/dummy_cube.h"
#include "world/shadow_volume.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
constexpr int kRows = 5000;
constexpr const char* kMapFile = "Mapas\\Big.zrm";

// A table of a data-module component, filled by `fill` for each of `rows` rows.
void WriteTable(const fs::path& file, const char* component, int rows,
                const std::function<void(TClientDataSet&, int)>& fill) {
  TClientDataSet table;
  table.SetContentPaths(nullptr);
  AddPresetFields(table, *FindTablePreset(component));
  table.CreateDataSet();
  for (int i = 0; i < rows; ++i) {
    table.Append();
    fill(table, i);
  }
  table.SaveToFile(file.string());
}

// The game folder with the map (cubes, spheres, cylinders and planes; every third one solid) and
// its index row, written once.
const fs::path& GameFolder() {
  static const fs::path folder = [] {
    const fs::path dir = fs::temp_directory_path() / "kv_bench_maps";
    fs::create_directories(dir / "Data");
    fs::create_directories(dir / "Mapas");
    const char* kinds[] = {"Cube", "Sphere", "Cylinder", "Plane"};
    WriteTable(dir / "Mapas" / "Big.zrm", "CDSMapa", kRows, [&](TClientDataSet& t, int i) {
      t.FieldByName("Cod").SetAsInteger(i);
      t.FieldByName("Nome").SetAsString("Object" + std::to_string(i));
      t.FieldByName("Tipo").SetAsString(kinds[i % 4]);
      t.FieldByName("PositionX").SetAsFloat(i % 100);
      t.FieldByName("PositionZ").SetAsFloat(i / 100);
      for (const char* scale : {"ScaleX", "ScaleY", "ScaleZ"}) t.FieldByName(scale).SetAsFloat(1);
      t.FieldByName("TurnAngle").SetAsFloat(i % 360);
      t.FieldByName("RotationOrderRoll").SetAsInteger(1);
      t.FieldByName("RotationOrderTurn").SetAsInteger(2);
      t.FieldByName("RotationOrderPitch").SetAsInteger(3);
      t.FieldByName("Solid").SetAsBoolean(i % 3 == 0);
      t.FieldByName("CollisionType").SetAsString(i % 2 ? "Static" : "Dynamic");
      for (const char* size : {"CollisionScaleX", "CollisionScaleY", "CollisionScaleZ"}) t.FieldByName(size).SetAsFloat(1);
    });
    WriteTable(dir / "Data" / "MapIndex.zri", "CDSMapList", 1, [](TClientDataSet& t, int) {
      t.FieldByName("Nome").SetAsString("Big.zrm");
      t.FieldByName("ShadowEnabled").SetAsBoolean(true);
    });
    return dir;
  }();
  return folder;
}

// The main window's parts a map is built into.
struct TWorld {
  TWorld() {
    SetGameFolder(GameFolder().string() + "/");
    shadowVolume = TGLBaseSceneObject::CreateAsChild<TGLShadowVolume>(graph.Objects());
    shadowVolume->SetName("ShadowVolume");
    player = TGLBaseSceneObject::CreateAsChild<TGLDummyCube>(shadowVolume);
    player->SetName("Player");
    scene = TGLBaseSceneObject::CreateAsChild<TGLDummyCube>(shadowVolume);
    scene->SetName("Scene");
    manager = new TGLDCEManager(&form);
    materials = new TGLMaterialLibrary(&form);
    materials->Materials()->NewMaterial();
    materials->Materials()->NewMaterial();
    scripts.Compile = [](const std::string&) { return std::shared_ptr<TProgram>(); };
    scripts.ShowProgramErrors = [](TProgram&) {};
    scripts.ExecuteProgram = [](const std::shared_ptr<TProgram>&) {};
    scripts.RunDepth = [] { return 0; };
    world.Owner = &form;
    world.Scene = scene;
    world.ShadowVolume = shadowVolume;
    world.Colliders = manager;
    world.EventMaterials = materials;
    world.Player = player;
    world.FixedObjects = {player};
    world.Data = &data;
    world.Scripts = &scripts;
  }
  TMapLoader Loader() { return TMapLoader(world, state); }

  TComponent form;
  TGLSceneGraph graph;
  TGLShadowVolume* shadowVolume;
  TGLDummyCube *player, *scene;
  TGLDCEManager* manager;
  TGLMaterialLibrary* materials;
  TDataModule1 data;
  TGameScriptCalls scripts;
  TMapWorld world;
  TGameState state;
};

void BM_LoadMapScene(benchmark::State& bench, bool cold) {
  TWorld world;
  for (auto _ : bench) {
    bench.PauseTiming();
    world.Loader().UnloadMap(kMapFile);
    world.shadowVolume->Occluders().Clear();
    if (cold) TTableCache::Global().Clear();
    bench.ResumeTiming();
    world.Loader().LoadMapScene(kMapFile);
  }
  if (world.scene->ChildCount() != kRows) bench.SkipWithError("the map was not built whole");
  bench.SetItemsProcessed(bench.iterations() * kRows);
}
BENCHMARK_CAPTURE(BM_LoadMapScene, Cold, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadMapScene, Warm, false)->Unit(benchmark::kMillisecond);

void BM_UnloadMap(benchmark::State& bench) {
  TWorld world;
  for (auto _ : bench) {
    bench.PauseTiming();
    world.shadowVolume->Occluders().Clear();
    world.Loader().LoadMapScene(kMapFile);
    bench.ResumeTiming();
    world.Loader().UnloadMap(kMapFile);
  }
  if (world.scene->ChildCount() != 0) bench.SkipWithError("the map was not freed whole");
  bench.SetItemsProcessed(bench.iterations() * kRows);
}
BENCHMARK(BM_UnloadMap)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
