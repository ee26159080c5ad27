// Model loading from disk: every MD2, OBJ, MD5, MS3D, SMD, MDC, B3D, 3DS, STL, ASE and LWO
// file of the shared model folder read by our reader (an actor with a material library; MD2 frames decoded on
// first use, and all of them at once for the eager figure), by a plain read of the file's bytes, and
// by the independent reader whose figures the folder's expected.tsv holds (raw import, no
// post-processing).
// Texture images are left out of both readers: the files are read from a copy of the folder without
// images, with missing textures ignored.
// A generated binary STL file of 200,000 facets is read the same three ways.
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/material/material_library.h"
#include "core/persist/utilities.h"
#include "mesh/actor.h"
#include "mesh/formats/built_in_formats.h"
#include "mesh/morph_target.h"
#include "platform/content_path.h"

namespace {

using namespace kv;
namespace fs = std::filesystem;

const fs::path kModels = fs::path(KV_SHARED_DIR) / "testdata" / "models";

// The model folders measured and the extensions copied from each (models, then material files),
// compared in lower case.
struct TModelFolder {
  const char* Name;
  std::vector<std::string> Models, Others;
};
const std::vector<TModelFolder> kFolders = {{"MD2", {".md2"}, {}},   {"OBJ", {".obj"}, {".mtl"}},
                                            {"MD5", {".md5mesh"}, {}}, {"MS3D", {".ms3d"}, {}},
                                            {"SMD", {".smd"}, {}},     {"MDC", {".mdc"}, {}},
                                            {"B3D", {".b3d"}, {}},     {"3DS", {".3ds"}, {}},
                                            {"STL", {".stl"}, {}},     {"ASE", {".ase"}, {}},
                                            {"LWO/LWO2", {".lwo"}, {}}};

bool HasExtension(const fs::path& file, const std::vector<std::string>& extensions) {
  std::string ext = file.extension().string();
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

// The models and the material files they name, copied once into a folder without the images.
fs::path ImageFreeCopy() {
  static const fs::path folder = [] {
    const fs::path to = fs::temp_directory_path() / ("kv_model_load_" + std::to_string(getpid()));
    for (const TModelFolder& folder : kFolders) {
      fs::create_directories(to / folder.Name);
      for (const auto& entry : fs::directory_iterator(kModels / folder.Name))
        if (HasExtension(entry.path(), folder.Models) || HasExtension(entry.path(), folder.Others))
          fs::copy_file(entry.path(), to / folder.Name / entry.path().filename(), fs::copy_options::overwrite_existing);
    }
    return to;
  }();
  return folder;
}

void LoadOurs(benchmark::State& state, const fs::path& file, bool eager) {
  RegisterBuiltInModelFormats();
  SetGameFolder(file.parent_path().string());
  for (auto _ : state) {
    TGLMaterialLibrary library;
    TGLActor actor;
    actor.SetMaterialLibrary(&library);
    actor.SetIgnoreMissingTextures(true);
    actor.LoadModelFile(file.string());
    if (eager)
      for (int i = 0; i < actor.MeshObjects().Count(); ++i)
        if (auto* morph = dynamic_cast<TMorphableMeshObject*>(actor.MeshObjects()[i]))
          benchmark::DoNotOptimize(morph->MorphTargets().Count());
    benchmark::DoNotOptimize(actor.MeshObjects().Count());
  }
}

// The floor a reader is measured against: the file's bytes read into memory.
void ReadBytes(benchmark::State& state, const fs::path& file) {
  for (auto _ : state) benchmark::DoNotOptimize(LoadStringFromFile(file.string()));
}

void LoadIndependent(benchmark::State& state, const fs::path& file) {
  for (auto _ : state) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(file.string(), 0);
    if (!scene) state.SkipWithError(importer.GetErrorString());
    benchmark::DoNotOptimize(scene);
  }
}

// A binary STL file of `facets` facets of a strip of triangles, written once into the temp folder.
fs::path GeneratedSTL(int facets) {
  const fs::path path = fs::temp_directory_path() / ("kv_model_load_" + std::to_string(getpid()) + ".stl");
  std::string bytes(84 + size_t(facets) * 50, '\0');
  std::memcpy(bytes.data() + 80, &facets, 4);
  for (int i = 0; i < facets; ++i) {
    const float x = float(i / 2), s = float(i % 2);
    const float facet[12] = {0, 0, 1, x, s, 0, x + 1, 0, 0, x + s, 1, 0};
    std::memcpy(bytes.data() + 84 + size_t(i) * 50, facet, sizeof facet);
  }
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  return path;
}

void RegisterAllThree(const std::string& name, const fs::path& file) {
  benchmark::RegisterBenchmark(("Bytes/" + name).c_str(), ReadBytes, file)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark(("Ours/" + name).c_str(), LoadOurs, file, false)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark(("Independent/" + name).c_str(), LoadIndependent, file)->Unit(benchmark::kMicrosecond);
}

const bool kRegistered = [] {
  RegisterAllThree("STL/generated_200000.stl", GeneratedSTL(200000));
  if (!fs::exists(kModels)) return false;
  for (const TModelFolder& folder : kFolders) {
    const char* sub = folder.Name;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(kModels / sub))
      if (HasExtension(entry.path(), folder.Models)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      const std::string name = std::string(sub) + "/" + file.filename().string();
      const fs::path copy = ImageFreeCopy() / sub / file.filename();
      benchmark::RegisterBenchmark(("Ours/" + name).c_str(), LoadOurs, copy, false)->Unit(benchmark::kMicrosecond);
      if (file.extension() == ".md2")
        benchmark::RegisterBenchmark(("OursEager/" + name).c_str(), LoadOurs, copy, true)
            ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("Bytes/" + name).c_str(), ReadBytes, copy)->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("Independent/" + name).c_str(), LoadIndependent, copy)
          ->Unit(benchmark::kMicrosecond);
    }
  }
  return true;
}();

}  // namespace
