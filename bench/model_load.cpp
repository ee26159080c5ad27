// Model loading from disk: every MD2, MD3, OBJ, MD5, MS3D, SMD, MDC, B3D, 3DS, STL, ASE and LWO
// file of the shared model folder read by our reader (an actor with a material library; MD2 and MD3 frames decoded on
// first use, and all of them at once for the eager figure), by a plain read of the file's bytes, and
// by the independent reader whose figures the folder's expected.tsv holds (raw import, no
// post-processing); both readers also from the bytes in memory, which parts their own work from
// the system calls that open and read the file. The 15 largest files are also read 16 times in a row
// by each reader, as a map's load reads model after model in one process.
// Texture images are left out of both readers: the files are read from a copy of the folder without
// images, with missing textures ignored.
// Generated binary STL files of 200,000 facets and of one (the fixed cost of a load) and a generated
// MD3 file (the shared folder has none) are read the same three ways, and a generated VRML 1.0 grid
// (the shared folder has no VRML model) by ours and the byte read. The worst shapes of the LWO,
// VRML and OBJ readers (many polygons on one point, many materials, many groups), generated at two
// sizes four times apart, and plain generated TIN and LWO grids beside them, are read by ours.
//
// The shared folder (the one holding testdata/models) is the argument --shared=DIR, else the
// environment's KV_SHARED_DIR, else the folder beside the source tree; the program stops with a
// message and a non-zero status when the one it takes holds no model file.
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "run_after_folders_settle.h"
#include "run_folder.h"
#include "core/material/material_library.h"
#include "core/persist/utilities.h"
#include "mesh/actor.h"
#include "mesh/formats/built_in_formats.h"
#include "mesh/morph_target.h"
#include "platform/content_path.h"
#include "platform/memory_reuse.h"
#include "platform/streams.h"
#include "support/lwo_test_writer.h"
#include "support/md3_test_writer.h"

namespace {

using namespace kv;
namespace fs = std::filesystem;
namespace lwo = kv::test::lwo;

// The model folders measured and the extensions copied from each (models, then material files),
// compared in lower case.
struct TModelFolder {
  const char* Name;
  std::vector<std::string> Models, Others;
};
const std::vector<TModelFolder> kFolders = {{"MD2", {".md2"}, {}},   {"MD3", {".md3"}, {}},
                                            {"OBJ", {".obj"}, {".mtl"}},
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

// The files of `sub` under the models folder with one of `extensions`, sorted; none when the folder is
// not there (not every shared set has every format).
std::vector<fs::path> FilesOf(const fs::path& models, const char* sub, const std::vector<std::string>& extensions) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(models / sub, error))
    if (HasExtension(entry.path(), extensions)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Every file a run copies or makes lies in one folder of its own, removed when the run ends.
using bench::RunFolder;

// Writes `text` as `name` into the temp folder once.
fs::path Written(const std::string& name, const std::string& text) {
  const fs::path path = RunFolder() / name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The models and the material files they name, copied once into a folder without the images.
fs::path ImageFreeCopy(const fs::path& models) {
  static const fs::path folder = [&] {
    const fs::path to = RunFolder();
    for (const TModelFolder& folder : kFolders) {
      fs::create_directories(to / folder.Name);
      for (const auto* extensions : {&folder.Models, &folder.Others})
        for (const fs::path& file : FilesOf(models, folder.Name, *extensions))
          fs::copy_file(file, to / folder.Name / file.filename(), fs::copy_options::overwrite_existing);
    }
    return to;
  }();
  return folder;
}

// How a load of ours is measured: as a game loads a file, with every frame decoded as well, or from
// the file's bytes already in memory (a memory stream made from them at each load): the reader's own
// work without the system calls of opening and reading the file.
enum class TOurs { Loaded, Eager, FromMemory };

// One load of ours: `name` as the game names it, `bytes` the file's bytes for a load from memory.
void LoadOursOnce(const std::string& name, TOurs how, const std::string& bytes) {
  TGLMaterialLibrary library;
  TGLActor actor;
  actor.SetMaterialLibrary(&library);
  actor.SetIgnoreMissingTextures(true);
  if (how == TOurs::FromMemory) {
    TStringStream stream(bytes);
    actor.LoadModelStream(name, stream);
  } else {
    actor.LoadModelFile(name);
  }
  if (how == TOurs::Eager)
    for (int i = 0; i < actor.MeshObjects().Count(); ++i)
      if (auto* morph = dynamic_cast<TMorphableMeshObject*>(actor.MeshObjects()[i]))
        benchmark::DoNotOptimize(morph->MorphTargets().Count());
  benchmark::DoNotOptimize(actor.MeshObjects().Count());
}

void LoadOurs(benchmark::State& state, const fs::path& file, TOurs how) {
  RegisterBuiltInModelFormats();
  SetGameFolder(file.parent_path().string());
  const std::string name = file.string();  // a game holds the name as text already
  const std::string bytes = how == TOurs::FromMemory ? LoadStringFromFile(name) : std::string();
  for (auto _ : state) LoadOursOnce(name, how, bytes);
}

// The floor a reader is measured against: the file's bytes read into memory.
void ReadBytes(benchmark::State& state, const fs::path& file) {
  const std::string name = file.string();
  for (auto _ : state) benchmark::DoNotOptimize(LoadStringFromFile(name));
}

// One import by the independent reader, from the file or from its bytes in memory (told the format
// by `hint`, the extension without its dot); false, with the reader's message, when it fails.
bool LoadIndependentOnce(const std::string& name, const std::string& bytes, const std::string& hint, std::string& error) {
  Assimp::Importer importer;
  const aiScene* scene = bytes.empty() ? importer.ReadFile(name, 0)
                                       : importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, hint.c_str());
  if (!scene) error = importer.GetErrorString();
  benchmark::DoNotOptimize(scene);
  return scene != nullptr;
}

// The independent reader from the file, or from its bytes in memory (told the format by the
// extension), as ours is run.
void LoadIndependent(benchmark::State& state, const fs::path& file, bool fromMemory) {
  const std::string name = file.string();
  const std::string bytes = fromMemory ? LoadStringFromFile(name) : std::string();
  std::string hint = file.extension().string(), error;
  if (!hint.empty()) hint.erase(0, 1);  // the extension without its dot
  for (auto _ : state)
    if (!LoadIndependentOnce(name, bytes, hint, error)) state.SkipWithError(error.c_str());
}

// A game's map load reads model after model in one process, each load freeing what it took before
// the next: an iteration here is that many loads of one file in a row, by ours and by the
// independent reader, both from the file.
constexpr int kLoadsInARow = 16;
void LoadOursInARow(benchmark::State& state, const fs::path& file) {
  RegisterBuiltInModelFormats();
  SetGameFolder(file.parent_path().string());
  const std::string name = file.string();
  for (auto _ : state)
    for (int i = 0; i < kLoadsInARow; ++i) LoadOursOnce(name, TOurs::Loaded, std::string());
}
void LoadIndependentInARow(benchmark::State& state, const fs::path& file) {
  const std::string name = file.string();
  std::string error;
  for (auto _ : state)
    for (int i = 0; i < kLoadsInARow; ++i)
      if (!LoadIndependentOnce(name, std::string(), std::string(), error)) state.SkipWithError(error.c_str());
}

// A binary STL file of `facets` facets of a strip of triangles, written once into the temp folder.
fs::path GeneratedSTL(int facets) {
  const fs::path path = RunFolder() / ("generated_" + std::to_string(facets) + ".stl");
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

// An MD3 file of one surface, a grid of `side` x `side` vertices in `frames` frames, written once into
// the temp folder.
fs::path GeneratedMD3(int side, int frames) {
  test::TMD3TestSurface grid;
  grid.Name = "grid";
  grid.FrameCount = frames;
  for (int f = 0; f < frames; ++f)
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        grid.Positions.push_back({int16_t(x * 64), int16_t(y * 64), int16_t(f * 8)});
        grid.Normals.push_back({uint8_t(f), uint8_t(x)});
      }
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) grid.TexCoords.push_back({float(x) / float(side), float(y) / float(side)});
  for (int y = 0; y + 1 < side; ++y)
    for (int x = 0; x + 1 < side; ++x) {
      const int i = y * side + x;
      grid.Triangles.push_back({i, i + 1, i + side});
      grid.Triangles.push_back({i + 1, i + side + 1, i + side});
    }
  test::TMD3TestModel model;
  model.FrameCount = frames;
  model.Surfaces.push_back(grid);
  const std::string bytes = test::WriteMD3(model);
  const fs::path path = RunFolder() / "generated.md3";
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  return path;
}

// A VRML 1.0 file of one indexed face set, a skewed grid of `side` x `side` points in triangles (the
// coordinates as an exporter writes them, not on round values), written once into the temp folder
// (the shared folder has no VRML model).
fs::path GeneratedVRML(int side) {
  std::string text = "#VRML V1.0 ascii\nSeparator {\n  Coordinate3 {\n    point [\n";
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      text += "      " + std::to_string(x * 0.2371 + y * 0.0113) + " " + std::to_string(y * 0.2419 - x * 0.0071) + " " +
              std::to_string((x * 7 + y * 13) % 17 * 0.0613) + ",\n";
  text += "    ]\n  }\n  IndexedFaceSet {\n    coordIndex [\n";
  for (int y = 0; y + 1 < side; ++y)
    for (int x = 0; x + 1 < side; ++x) {
      const int i = y * side + x;
      text += "      " + std::to_string(i) + ", " + std::to_string(i + 1) + ", " + std::to_string(i + side) + ", -1, " +
              std::to_string(i + 1) + ", " + std::to_string(i + side + 1) + ", " + std::to_string(i + side) + ", -1,\n";
    }
  text += "    ]\n  }\n}\n";
  return Written("generated.wrl", text);
}

// A VRML 1.0 file of `triangles` triangles about one centre point raised `tip` above the rim, the rim
// on a tilted plane (a disc as an exporter fans it, or a cone), written once into the temp folder:
// every triangle meets at the centre, so the time per triangle shows whether a load's work at one
// point grows with its count.
fs::path GeneratedVRMLFan(int triangles, double tip, const std::string& name) {
  std::string text = "#VRML V1.0 ascii\nSeparator {\n  Coordinate3 {\n    point [\n      0 0 " + std::to_string(tip) + ",\n";
  for (int i = 0; i <= triangles; ++i) {
    const double turn = 2 * 3.14159265358979 * i / triangles, x = std::cos(turn), y = std::sin(turn);
    text += "      " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(0.37 * x + 0.21 * y) + ",\n";
  }
  text += "    ]\n  }\n  IndexedFaceSet {\n    coordIndex [\n";
  for (int i = 1; i <= triangles; ++i) text += "      0, " + std::to_string(i) + ", " + std::to_string(i + 1) + ", -1,\n";
  text += "    ]\n  }\n}\n";
  return Written(name, text);
}

// A VRML 1.0 file of `triangles` triangles all on one point (each a degenerate triangle, its normal
// NaN): every corner at one point, whose corners cannot weld.
fs::path GeneratedVRMLOnOnePoint(int triangles) {
  std::string text = "#VRML V1.0 ascii\nSeparator {\n  Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n  IndexedFaceSet { coordIndex [\n";
  for (int i = 0; i < triangles; ++i) text += "    0, 0, 0, -1,\n";
  text += "  ] }\n}\n";
  return Written("generated_one_point_" + std::to_string(triangles) + ".wrl", text);
}

// A VRML 1.0 file of `materials` untitled materials, one after another, before one triangle.
fs::path GeneratedVRMLMaterials(int materials) {
  std::string text = "#VRML V1.0 ascii\nSeparator {\n";
  for (int i = 0; i < materials; ++i) text += "  Material { diffuseColor " + std::to_string(i % 7 * 0.125) + " 0 0 }\n";
  text += "  Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n  IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n}\n";
  return Written("generated_materials_" + std::to_string(materials) + ".wrl", text);
}

// A VRML 1.0 file of `faceSets` face sets of one triangle each, on points of their own among all of
// them, each after a material of its own (as a model exported with a material per face).
fs::path GeneratedVRMLFaceSets(int faceSets) {
  std::string text = "#VRML V1.0 ascii\nSeparator {\n  Coordinate3 { point [\n";
  for (int i = 0; i < 3 * faceSets; ++i) text += "    " + std::to_string(i % 97) + " " + std::to_string(i / 97) + " " + std::to_string(i % 5) + ",\n";
  text += "  ] }\n";
  for (int i = 0; i < faceSets; ++i)
    text += "  Material { diffuseColor " + std::to_string(i % 7 * 0.125) + " 0 0 }\n  IndexedFaceSet { coordIndex [ " +
            std::to_string(3 * i) + ", " + std::to_string(3 * i + 1) + ", " + std::to_string(3 * i + 2) + ", -1 ] }\n";
  text += "}\n";
  return Written("generated_face_sets_" + std::to_string(faceSets) + ".wrl", text);
}

// An OBJ file of one triangle in each of `groups` groups (a group line before every face).
fs::path GeneratedOBJGroups(int groups) {
  std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  for (int i = 0; i < groups; ++i) text += "g g" + std::to_string(i) + "\nf 1 2 3\n";
  return Written("generated_groups_" + std::to_string(groups) + ".obj", text);
}

// A TIN file of a `side` x `side` grid of squares, two triangles each, on a gentle slope.
fs::path GeneratedTIN(int side) {
  std::string text;
  auto corner = [&](int x, int y) { return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string((x + 2 * y) * 0.1); };
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      text += "t " + corner(x, y) + " " + corner(x + 1, y) + " " + corner(x, y + 1) + "\nt " + corner(x + 1, y) + " " +
              corner(x + 1, y + 1) + " " + corner(x, y + 1) + "\n";
  return Written("generated_grid_" + std::to_string(side) + ".tin", text);
}

// LWO2 files of one smoothed surface: a grid of `side` x `side` quads (the plain case), or
// `polygons` triangles on one point: degenerate ones (every corner the point), or a fan about it
// with its rim raised, so that each normal lies within the smoothing angle of some of the others
// and beyond it from the rest.
std::string LWOVX(uint32_t index) { return index < 0xFF00 ? lwo::U2(uint16_t(index)) : lwo::U4(0xFF000000u | index); }
std::string LWOFile(const std::vector<std::array<float, 3>>& points, const std::vector<std::vector<uint32_t>>& polygons) {
  std::string pnts, pols = "FACE", ptag = "SURF";
  for (const auto& p : points) pnts += lwo::Vec(p[0], p[1], p[2]);
  for (uint32_t i = 0; i < polygons.size(); ++i) {
    pols += lwo::U2(uint16_t(polygons[i].size()));
    for (uint32_t v : polygons[i]) pols += LWOVX(v);
    ptag += LWOVX(i) + lwo::U2(0);
  }
  return lwo::Form(lwo::Tags({"Smooth"}) + lwo::Surface("Smooth", lwo::SubChunk("SMAN", lwo::F4(1.0f))) + lwo::Layer("L") +
                   lwo::Chunk("PNTS", pnts) + lwo::Chunk("POLS", pols) + lwo::Chunk("PTAG", ptag));
}
fs::path GeneratedLWOGrid(int side) {
  std::vector<std::array<float, 3>> points;
  std::vector<std::vector<uint32_t>> quads;
  for (int y = 0; y <= side; ++y)
    for (int x = 0; x <= side; ++x) points.push_back({float(x), float(y), float((x * 7 + y * 13) % 17) * 0.05f});
  for (uint32_t y = 0; y < uint32_t(side); ++y)
    for (uint32_t x = 0; x < uint32_t(side); ++x) {
      const uint32_t i = y * uint32_t(side + 1) + x;
      quads.push_back({i, i + 1, i + uint32_t(side) + 2, i + uint32_t(side) + 1});
    }
  return Written("generated_grid_" + std::to_string(side) + ".lwo", LWOFile(points, quads));
}
fs::path GeneratedLWOOnOnePoint(int polygons, bool fan) {
  std::vector<std::array<float, 3>> points{{0, 0, 0.3f}};
  std::vector<std::vector<uint32_t>> triangles;
  for (uint32_t i = 0; i < uint32_t(polygons); ++i) {
    if (!fan) {
      triangles.push_back({0, 0, 0});
      continue;
    }
    const double turn = 2 * 3.14159265358979 * i / polygons;
    points.push_back({float(std::cos(turn)), float(std::sin(turn)), 0});
    triangles.push_back({0, 1 + i, 1 + (i + 1) % uint32_t(polygons)});
  }
  return Written(std::string(fan ? "generated_fan_" : "generated_one_point_") + std::to_string(polygons) + ".lwo",
                 LWOFile(points, triangles));
}

// Ours on a generated file, in milliseconds.
void RegisterOurs(const std::string& name, const fs::path& file) {
  benchmark::RegisterBenchmark(("Ours/" + name).c_str(), LoadOurs, file, TOurs::Loaded)->Unit(benchmark::kMillisecond);
}

void RegisterAllThree(const std::string& name, const fs::path& file) {
  benchmark::RegisterBenchmark(("Bytes/" + name).c_str(), ReadBytes, file)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark(("Ours/" + name).c_str(), LoadOurs, file, TOurs::Loaded)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark(("Independent/" + name).c_str(), LoadIndependent, file, false)->Unit(benchmark::kMicrosecond);
}

// The largest model files of the shared folder, read many times in a row by both readers.
constexpr size_t kLargestInARow = 15;
void RegisterLargestInARow(std::vector<std::pair<fs::path, std::string>> files) {
  auto size = [](const fs::path& file) { return fs::file_size(file); };
  std::sort(files.begin(), files.end(), [&](const auto& a, const auto& b) { return size(a.first) > size(b.first); });
  files.resize(std::min(files.size(), kLargestInARow));
  for (const auto& [copy, name] : files) {
    benchmark::RegisterBenchmark(("InARowOurs/" + name).c_str(), LoadOursInARow, copy)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("InARowIndependent/" + name).c_str(), LoadIndependentInARow, copy)
        ->Unit(benchmark::kMillisecond);
  }
}

// Registers the readings of every model file under `models`; false when there is none.
bool RegisterModelFiles(const fs::path& models) {
  bool any = false;
  std::vector<std::pair<fs::path, std::string>> all;
  for (const TModelFolder& folder : kFolders) {
    const char* sub = folder.Name;
    for (const fs::path& file : FilesOf(models, sub, folder.Models)) {
      any = true;
      const std::string name = std::string(sub) + "/" + file.filename().string();
      const fs::path copy = ImageFreeCopy(models) / sub / file.filename();
      all.emplace_back(copy, name);
      benchmark::RegisterBenchmark(("Ours/" + name).c_str(), LoadOurs, copy, TOurs::Loaded)->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("OursFromMemory/" + name).c_str(), LoadOurs, copy, TOurs::FromMemory)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("IndependentFromMemory/" + name).c_str(), LoadIndependent, copy, true)
          ->Unit(benchmark::kMicrosecond);
      if (file.extension() == ".md2")
        benchmark::RegisterBenchmark(("OursEager/" + name).c_str(), LoadOurs, copy, TOurs::Eager)
            ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("Bytes/" + name).c_str(), ReadBytes, copy)->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("Independent/" + name).c_str(), LoadIndependent, copy, false)
          ->Unit(benchmark::kMicrosecond);
    }
  }
  RegisterLargestInARow(std::move(all));
  return any;
}

// The shared folder: --shared=DIR (taken out of the arguments), else KV_SHARED_DIR, else the one
// beside the source tree.
fs::path SharedFolder(int& argc, char** argv) {
  constexpr std::string_view kOption = "--shared=";
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]).starts_with(kOption)) {
      const fs::path folder = std::string_view(argv[i]).substr(kOption.size());
      std::copy(argv + i + 1, argv + argc + 1, argv + i);
      --argc;
      return folder;
    }
  if (const char* folder = std::getenv("KV_SHARED_DIR"); folder && *folder) return folder;
  return KV_SHARED_DIR;
}

}  // namespace

int main(int argc, char** argv) {
  KeepFreedMemoryForReuse();  // as the game and kvmesh run
  const fs::path models = SharedFolder(argc, argv) / "testdata" / "models";
  if (!RegisterModelFiles(models)) {
    std::fprintf(stderr, "bench_model_load: no model file under %s (give the shared folder as --shared=DIR or KV_SHARED_DIR)\n",
                 models.string().c_str());
    return 1;
  }
  RegisterAllThree("STL/generated_200000.stl", GeneratedSTL(200000));
  // One facet: next to nothing to read, so the figure is the fixed cost of a load (the actor, its
  // mesh object and library, the format look-up, opening and closing the file).
  RegisterAllThree("STL/generated_1.stl", GeneratedSTL(1));
  const fs::path md3 = GeneratedMD3(64, 40);
  RegisterAllThree("MD3/generated_grid_64x64_40_frames.md3", md3);
  // MD3 frames are decoded on first use: the eager figure decodes all of them.
  benchmark::RegisterBenchmark("OursEager/MD3/generated_grid_64x64_40_frames.md3", LoadOurs, md3, TOurs::Eager)
      ->Unit(benchmark::kMicrosecond);
  // The independent reader has no VRML 1.0 reader: ours against the byte read only.
  const fs::path vrml = GeneratedVRML(64);
  benchmark::RegisterBenchmark("Bytes/VRML/generated_grid_64x64.wrl", ReadBytes, vrml)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Ours/VRML/generated_grid_64x64.wrl", LoadOurs, vrml, TOurs::Loaded)->Unit(benchmark::kMicrosecond);
  // Fans and cones of 5,000 and 20,000 triangles: about the same time per triangle at both sizes.
  // The cones' faces lean from the tilted rim's plane by about 0.2 and 0.35 radians: within half the
  // crease angle (0.5), so every face at the tip is smooth, and beyond it, so that some are not.
  for (int triangles : {5000, 20000})
    for (const auto& [shape, tip] : {std::pair{"fan", 0.0}, std::pair{"cone_0.2", 0.2}, std::pair{"cone_0.35", 0.36}}) {
      const std::string name = "generated_" + std::string(shape) + "_" + std::to_string(triangles) + ".wrl";
      benchmark::RegisterBenchmark(("Ours/VRML/" + name).c_str(), LoadOurs, GeneratedVRMLFan(triangles, tip, name), TOurs::Loaded)
          ->Unit(benchmark::kMillisecond);
    }
  // The worst shapes of a few readers, each at two sizes four times apart beside a plain file:
  // the time per item stays about the same at both, as the plain file's does.
  RegisterOurs("TIN/generated_grid_100.tin", GeneratedTIN(100));
  RegisterOurs("TIN/generated_grid_200.tin", GeneratedTIN(200));
  RegisterOurs("LWO/generated_grid_100.lwo", GeneratedLWOGrid(100));
  RegisterOurs("LWO/generated_grid_200.lwo", GeneratedLWOGrid(200));
  for (int polygons : {20000, 80000})
    for (bool fan : {false, true})
      RegisterOurs(std::string("LWO/generated_") + (fan ? "fan_" : "one_point_") + std::to_string(polygons) + ".lwo",
                   GeneratedLWOOnOnePoint(polygons, fan));
  for (int triangles : {100000, 400000})
    RegisterOurs("VRML/generated_one_point_" + std::to_string(triangles) + ".wrl", GeneratedVRMLOnOnePoint(triangles));
  for (int materials : {20000, 80000})
    RegisterOurs("VRML/generated_materials_" + std::to_string(materials) + ".wrl", GeneratedVRMLMaterials(materials));
  for (int faceSets : {5000, 20000})
    RegisterOurs("VRML/generated_face_sets_" + std::to_string(faceSets) + ".wrl", GeneratedVRMLFaceSets(faceSets));
  for (int groups : {50000, 200000}) RegisterOurs("OBJ/generated_groups_" + std::to_string(groups) + ".obj", GeneratedOBJGroups(groups));
  return kv::bench::RunAfterFoldersSettle(argc, argv);
}
