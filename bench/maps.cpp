// Maps: building a generated map of primitive rows without scripts (the table cache cold, so the
// map file is parsed, and warm) and unloading it again, at 1,000, 5,000 and 20,000 rows, so that
// the growth of each with the map's size shows beside the others. Beside them Irrlicht's scene
// manager builds and clears the same nodes (kinds, names, places, turns and scales).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>

#include "game/map_world.h"
#include "peers/irrlicht_scene.h"
#include "run_folder.h"
#include "platform/content_path.h"
#include "platform/table_cache.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::TRows;

// The game folder every map lives in, with the index row of each map written so far.
const fs::path& GameFolder() {
  static const fs::path folder = [] {
    const fs::path& dir = bench::RunFolder();
    fs::create_directories(dir / "Data");
    fs::create_directories(dir / "Mapas");
    return dir;
  }();
  return folder;
}

// The map of `rows` rows (cubes, spheres, cylinders and planes; every third one solid, half of
// those static), written on first use; returns its path as a map row names it.
std::string MapOfRows(int rows) {
  static std::map<int, std::string> written;
  if (auto found = written.find(rows); found != written.end()) return found->second;
  const std::string name = "Big" + std::to_string(rows) + ".zrm";
  const char* kinds[] = {"Cube", "Sphere", "Cylinder", "Plane"};
  TRows table;
  for (int i = 0; i < rows; ++i)
    table.push_back({{"Cod", std::to_string(i)},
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
  test::WriteTable(GameFolder() / "Mapas" / name, "CDSMapa", table);
  written[rows] = "Mapas\\" + name;
  TRows index;
  for (const auto& [count, path] : written) index.push_back({{"Nome", path.substr(6)}, {"ShadowEnabled", "True"}});
  test::WriteTable(GameFolder() / "Data" / "MapIndex.zri", "CDSMapList", index);
  return written[rows];
}

// The main window's map parts in the bench's game folder, with scripts that do nothing.
struct TWorld : test::TMapWorldParts {
  TWorld() { SetGameFolder(GameFolder().string() + "/"); }
};

// The map's objects and their shadow occluders are all gone.
bool Unloaded(const TWorld& world) {
  return world.scene_->ChildCount() == 0 && world.shadowVolume_->Occluders().Count() == 0;
}

void BM_MapLoadOf(benchmark::State& bench, bool cold) {
  const int rows = int(bench.range(0));
  const std::string map = MapOfRows(rows);
  TWorld world;
  for (auto _ : bench) {
    bench.PauseTiming();
    world.Loader().UnloadMap(map);
    if (cold) TTableCache::Global().Clear();
    bench.ResumeTiming();
    world.Loader().LoadMapScene(map);
  }
  if (world.scene_->ChildCount() != rows) bench.SkipWithError("the map was not built whole");
  bench.SetItemsProcessed(bench.iterations() * rows);
}

// A first load: the map file is parsed.
void BM_MapLoad(benchmark::State& bench) { BM_MapLoadOf(bench, true); }
// A load of a map whose table is cached: only the objects are built.
void BM_MapLoadWarm(benchmark::State& bench) { BM_MapLoadOf(bench, false); }

void BM_MapUnload(benchmark::State& bench) {
  const int rows = int(bench.range(0));
  const std::string map = MapOfRows(rows);
  TWorld world;
  for (auto _ : bench) {
    bench.PauseTiming();
    world.Loader().LoadMapScene(map);
    bench.ResumeTiming();
    world.Loader().UnloadMap(map);
  }
  if (!Unloaded(world)) bench.SkipWithError("the map was not freed whole");
  bench.SetItemsProcessed(bench.iterations() * rows);
}

void BM_IrrlichtMapBuild(benchmark::State& bench) {
  const int rows = int(bench.range(0));
  TIrrlichtScene irrlicht;
  for (auto _ : bench) {
    bench.PauseTiming();
    irrlicht.Clear();
    bench.ResumeTiming();
    irrlicht.Build(rows);
  }
  if (irrlicht.NodeCount() != rows) bench.SkipWithError("not built whole");
  bench.SetItemsProcessed(bench.iterations() * rows);
}

void BM_IrrlichtMapUnload(benchmark::State& bench) {
  const int rows = int(bench.range(0));
  TIrrlichtScene irrlicht;
  for (auto _ : bench) {
    bench.PauseTiming();
    irrlicht.Build(rows);
    bench.ResumeTiming();
    irrlicht.Clear();
  }
  bench.SetItemsProcessed(bench.iterations() * rows);
}

void MapSizes(benchmark::internal::Benchmark* bench) {
  bench->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_MapLoad)->Apply(MapSizes);
BENCHMARK(BM_MapLoadWarm)->Apply(MapSizes);
BENCHMARK(BM_MapUnload)->Apply(MapSizes);
BENCHMARK(BM_IrrlichtMapBuild)->Apply(MapSizes);
BENCHMARK(BM_IrrlichtMapUnload)->Apply(MapSizes);

}  // namespace
}  // namespace kv
