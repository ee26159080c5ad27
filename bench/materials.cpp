// Materials from the tables: LoadMaterials of 200 rows each holding a 256 x 256 JPEG (and the JPEG
// decoding alone, for its share), ApplyMapMaterials over a map of 5,000 rows, a library of many
// named materials, and the time and heap of the materials model files declare.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "../tests/game/material_fixture.h"
#include "run_folder.h"
#include "core/image/jpeg_image.h"
#include "core/material/material_library.h"
#include "game/data_module.h"
#include "game/game_object.h"
#include "game/material_assignment.h"
#include "game/material_loading.h"
#include "game/shader_step.h"
#include "platform/content_path.h"
#include "world/cube.h"
#include "world/dummy_cube.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
constexpr int kMaterials = 200, kMapRows = 5000;

// A 256 x 256 picture with smooth colours, as a photo-like texture compresses.
std::string Texture256(int seed) {
  return test::PictureFile("jpg", 256, 256, [seed](int x, int y) {
    return std::array{(x + seed) % 256, (y * 3 + seed) % 256, int(127 + 120 * std::sin((x + y) / 20.0))};
  });
}

// The game folder: Data\Material.zrd with kMaterials textured rows, Mapas\Big.zrm with kMapRows
// cubes, each naming one of the materials.
const fs::path& GameFolder() {
  static const fs::path folder = [] {
    const fs::path& dir = bench::RunFolder();
    std::vector<test::TRow> materials, map;
    for (int i = 0; i < kMaterials; ++i)
      materials.push_back(test::MaterialRow(i, "Material" + std::to_string(i),
                                            {{"TexDisabled", "False"}, {"TexType", ".jpg"}, {"TexImagem", Texture256(i)}}));
    for (int i = 0; i < kMapRows; ++i)
      map.push_back({{"Nome", "Cube" + std::to_string(i)}, {"CodMaterial", std::to_string(i % kMaterials)}});
    test::WriteRows(dir / "Data" / "Material.zrd", "CDSMaterial", materials);
    test::WriteRows(dir / "Mapas" / "Big.zrm", "CDSMapa", map);
    return dir;
  }();
  SetGameFolder(folder.string() + "/");
  return folder;
}

void BM_LoadMaterials(benchmark::State& state) {
  GameFolder();
  TDataModule1 tables;
  TComponent owner;
  TGameShaders shaders(owner, {});
  for (auto _ : state) {
    TGLMaterialLibrary library;
    LoadMaterials(tables, library, shaders, 0);
    benchmark::DoNotOptimize(library.Materials()->Count());
  }
}
BENCHMARK(BM_LoadMaterials)->Unit(benchmark::kMillisecond);

// The decoding part of a load: kMaterials pictures of 256 x 256.
void BM_DecodeTheLoadsPictures(benchmark::State& state) {
  const std::string picture = Texture256(0);
  for (auto _ : state)
    for (int i = 0; i < kMaterials; ++i) {
      TMemoryStream stream{picture};
      TJPEGImage image;
      image.LoadFromStream(stream);
      benchmark::DoNotOptimize(image.Width());
    }
}
BENCHMARK(BM_DecodeTheLoadsPictures)->Unit(benchmark::kMillisecond);

class TMapCube : public TGLCube {
public:
  using TGLCube::TGLCube;
  TGameObjectBlock Block;
};

void BM_ApplyMapMaterials(benchmark::State& state) {
  GameFolder();
  TDataModule1 tables;
  TGLMaterialLibrary library;
  for (int i = 0; i < kMaterials; ++i) library.Materials()->NewMaterial()->SetName("Material" + std::to_string(i));
  TGLDummyCube scene;
  for (int i = 0; i < kMapRows; ++i) {
    auto* cube = TGLBaseSceneObject::CreateAsChild<TMapCube>(&scene);
    cube->SetName("Cube" + std::to_string(i));
    cube->Block.CodMaterial = i % kMaterials;
  }
  const TMaterialLinkTable classes = {
      {TGLCube::StaticClass(), TMaterialLink::Primitive, [](const TGLBaseSceneObject& object) -> const TGameObjectBlock* {
         return &static_cast<const TMapCube&>(object).Block;
       }}};
  for (auto _ : state) {
    // Unlinked first, so that every iteration links all of them again.
    state.PauseTiming();
    for (int i = 0; i < scene.ChildCount(); ++i)
      static_cast<TGLCustomSceneObject*>(scene.ChildAt(i))->Material()->SetLibMaterialName("");
    state.ResumeTiming();
    ApplyMapMaterials(tables, library, classes, "Mapas\\Big.zrm", scene);
  }
}
BENCHMARK(BM_ApplyMapMaterials)->Unit(benchmark::kMillisecond);

// A library of n named materials made one after another (a model file of n materials, a script's
// loop): about the same time per material at every n.
void BM_NameManyLibraryMaterials(benchmark::State& state) {
  const int count = int(state.range(0));
  for (auto _ : state) {
    TGLMaterialLibrary library;
    for (int i = 0; i < count; ++i) library.Materials()->NewMaterial()->SetName("Material" + std::to_string(i));
    benchmark::DoNotOptimize(library.Materials()->FindByName("Material0"));
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_NameManyLibraryMaterials)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The heap's live bytes as the allocator counts them.
size_t HeapBytesInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// n materials as model readers make them, one per material a file declares: a texture material
// whose picture is missing (range(1) == 0, as SMD and OBJ files give) or a plain coloured one
// (range(1) == 1, as VRML Material nodes give). The heap each material holds is the counter
// "bytes/material".
void BM_ModelFileMaterials(benchmark::State& state) {
  const int count = int(state.range(0));
  const bool coloured = state.range(1) == 1;
  double bytesPerMaterial = 0;
  for (auto _ : state) {
    const size_t before = HeapBytesInUse();
    TGLMaterialLibrary library;
    for (int i = 0; i < count; ++i) {
      const std::string name = "UntitledMaterial" + std::to_string(i);
      if (!coloured) {
        library.NewTextureMaterialFromFile(name, "");
        continue;
      }
      TGLLibMaterial* material = library.Materials()->NewMaterial(name);
      material->Material()->FrontProperties()->Diffuse()->SetColorVector({0.5f, 0.25f, float(i % 10) / 10, 1});
    }
    bytesPerMaterial = double(HeapBytesInUse() - before) / count;
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["bytes/material"] = bytesPerMaterial;
}
BENCHMARK(BM_ModelFileMaterials)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
