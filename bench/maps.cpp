// Maps: building a generated map of 5,000 primitive rows without scripts (the table cache cold, so
// the map file is parsed, and warm) and unloading it again.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "game/map_world.h"
#include "platform/content_path.h"
#include "platform/table_cache.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::TRows;
constexpr int kRows = 5000;
constexpr const char* kMapFile = "Mapas\\Big.zrm";

// The game folder with the map (cubes, spheres, cylinders and planes; every third one solid) and
// its index row, written once.
const fs::path& GameFolder() {
  static const fs::path folder = [] {
    const fs::path dir = fs::temp_directory_path() / "kv_bench_maps";
    fs::create_directories(dir / "Data");
    fs::create_directories(dir / "Mapas");
    const char* kinds[] = {"Cube", "Sphere", "Cylinder", "Plane"};
    TRows rows;
    for (int i = 0; i < kRows; ++i)
      rows.push_back({{"Cod", std::to_string(i)},
                      {"Nome", "Object" + std::to_string(i)},
                      {"Tipo", kinds[i % 4]},
                      {"PositionX", std::to_string(i % 100)},
                      {"PositionZ", std::to_string(i / 100)},
                      {"ScaleX", "1"}, {"ScaleY", "1"}, {"ScaleZ", "1"},
                      {"TurnAngle", std::to_string(i % 360)},
                      {"RotationOrderRoll", "1"}, {"RotationOrderTurn", "2"}, {"RotationOrderPitch", "3"},
                      {"Solid", i % 3 == 0 ? "True" : "False"},
                      {"CollisionType", i % 2 ? "Static" : "Dynamic"},
                      {"CollisionScaleX", "1"}, {"CollisionScaleY", "1"}, {"CollisionScaleZ", "1"}});
    test::WriteTable(dir / "Mapas" / "Big.zrm", "CDSMapa", rows);
    test::WriteTable(dir / "Data" / "MapIndex.zri", "CDSMapList", {{{"Nome", "Big.zrm"}, {"ShadowEnabled", "True"}}});
    return dir;
  }();
  return folder;
}

// The main window's map parts in the bench's game folder, with scripts that do nothing.
struct TWorld : test::TMapWorldParts {
  TWorld() {
    SetGameFolder(GameFolder().string() + "/");
  }
};

void BM_LoadMapScene(benchmark::State& bench, bool cold) {
  TWorld world;
  for (auto _ : bench) {
    bench.PauseTiming();
    world.Loader().UnloadMap(kMapFile);
    world.shadowVolume_->Occluders().Clear();
    if (cold) TTableCache::Global().Clear();
    bench.ResumeTiming();
    world.Loader().LoadMapScene(kMapFile);
  }
  if (world.scene_->ChildCount() != kRows) bench.SkipWithError("the map was not built whole");
  bench.SetItemsProcessed(bench.iterations() * kRows);
}
BENCHMARK_CAPTURE(BM_LoadMapScene, Cold, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadMapScene, Warm, false)->Unit(benchmark::kMillisecond);

void BM_UnloadMap(benchmark::State& bench) {
  TWorld world;
  for (auto _ : bench) {
    bench.PauseTiming();
    world.shadowVolume_->Occluders().Clear();
    world.Loader().LoadMapScene(kMapFile);
    bench.ResumeTiming();
    world.Loader().UnloadMap(kMapFile);
  }
  if (world.scene_->ChildCount() != 0) bench.SkipWithError("the map was not freed whole");
  bench.SetItemsProcessed(bench.iterations() * kRows);
}
BENCHMARK(BM_UnloadMap)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
