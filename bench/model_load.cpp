// Model loading from disk: every MD2, OBJ and 3DS file of the shared model folder read by our reader (an
// actor with a material library; MD2 frames decoded on first use, and all of them at once for the
// eager figure) and by the independent reader whose figures the folder's expected.tsv holds (raw
// import, no post-processing). Texture images are left out of both: the OBJ files are read from a
// copy of the folder without images, with missing textures ignored. ReadBytes reads each file's
// bytes into memory, the floor a reader is measured against.
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "core/material/material_library.h"
#include "mesh/actor.h"
#include "mesh/formats/built_in_formats.h"
#include "mesh/morph_target.h"
#include "platform/content_path.h"
#include "platform/streams.h"

namespace {

using namespace kv;
namespace fs = std::filesystem;

const fs::path kModels = fs::path(KV_SHARED_DIR) / "testdata" / "models";

// The folders measured and the model extensions in them (compared in lower case).
const std::pair<const char*, const char*> kModelFolders[] = {{"MD2", ".md2"}, {"OBJ", ".obj"}, {"3DS", ".3ds"}};

std::string LowerExtension(const fs::path& file) {
  std::string ext = file.extension().string();
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// The models and the material files they name, copied once into a folder without the images.
fs::path ImageFreeCopy() {
  static const fs::path folder = [] {
    const fs::path to = fs::temp_directory_path() / ("kv_model_load_" + std::to_string(getpid()));
    for (const auto& [sub, model] : kModelFolders) {
      fs::create_directories(to / sub);
      for (const auto& entry : fs::directory_iterator(kModels / sub)) {
        const std::string ext = LowerExtension(entry.path());
        if (ext == model || ext == ".mtl")
          fs::copy_file(entry.path(), to / sub / entry.path().filename(), fs::copy_options::overwrite_existing);
      }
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

void ReadBytes(benchmark::State& state, const fs::path& file) {
  for (auto _ : state) {
    TFileStream stream(file.string(), fmOpenRead);
    benchmark::DoNotOptimize(stream.ReadAll());
  }
}

void LoadIndependent(benchmark::State& state, const fs::path& file) {
  for (auto _ : state) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(file.string(), 0);
    if (!scene) state.SkipWithError(importer.GetErrorString());
    benchmark::DoNotOptimize(scene);
  }
}

const bool kRegistered = [] {
  if (!fs::exists(kModels)) return false;
  for (const auto& [sub, model] : kModelFolders) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(kModels / sub))
      if (LowerExtension(entry.path()) == model) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      const std::string name = std::string(sub) + "/" + file.filename().string();
      const fs::path copy = ImageFreeCopy() / sub / file.filename();
      benchmark::RegisterBenchmark(("Ours/" + name).c_str(), LoadOurs, copy, false)->Unit(benchmark::kMicrosecond);
      if (file.extension() == ".md2")
        benchmark::RegisterBenchmark(("OursEager/" + name).c_str(), LoadOurs, copy, true)
            ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("Independent/" + name).c_str(), LoadIndependent, copy)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("ReadBytes/" + name).c_str(), ReadBytes, copy)->Unit(benchmark::kMicrosecond);
    }
  }
  return true;
}();

}  // namespace
