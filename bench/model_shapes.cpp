// The skeletal model readers on the shapes that once cost them more than their size: each worst
// shape (a chain of parent bones, thousands of flat joints or meshes, vertices that share their
// weights or name many bones, a material per triangle, a triangle named again and again) beside a
// plain file of the same format, each at two sizes four times apart. A reader linear in its file
// reads both sizes at about the same bytes per second. The files are generated in memory and read
// from a memory stream into an actor with a material library, missing textures ignored, as if from
// an empty game folder of their own (the textures the files name are looked up there). A shape
// past a reader's limit is refused with a message: its figure is the time the refusal takes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_after_folders_settle.h"
#include "run_folder.h"
#include "core/material/material_library.h"
#include "mesh/actor.h"
#include "mesh/formats/built_in_formats.h"
#include "platform/content_path.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "support/skeletal_shapes.h"

namespace {

using namespace kv;
using namespace kv::test::shapes;

// ---- The loads

// The empty folder the files seem to lie in, made once and removed when the run ends.
const std::filesystem::path& GameFolder() { return bench::RunFolder(); }

void LoadShape(benchmark::State& state, const std::string& fileName, const std::string& bytes) {
  const std::string name = (GameFolder() / fileName).string();
  int refused = 0;
  for (auto _ : state) {
    TGLMaterialLibrary library;
    TGLActor actor;
    actor.SetMaterialLibrary(&library);
    actor.SetIgnoreMissingTextures(true);
    TStringStream stream(bytes);
    try {
      actor.LoadModelStream(name, stream);
    } catch (const Exception&) {
      ++refused;
    }
    benchmark::DoNotOptimize(actor.MeshObjects().Count());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
  state.counters["refused"] = refused > 0;
}

struct TShape {
  const char* Name;
  const char* Extension;
  std::string (*Make)(int);
  int Size;  // the figure Make takes at the smaller size
};

const std::vector<TShape> kShapes = {
    {"MD5/plain_triangles", "md5mesh", MD5Plain, 5000},
    {"MD5/joint_chain", "md5mesh", MD5JointChain, 20000},
    {"MD5/flat_joints", "md5mesh", MD5FlatJoints, 20000},
    {"MD5/meshes", "md5mesh", MD5Meshes, 20000},
    {"MD5/shared_weights", "md5mesh", MD5SharedWeights, 4000},
    {"MS3D/flat_joints", "ms3d", [](int n) { return MS3DJoints(n, false); }, 15000},
    {"MS3D/joint_chain", "ms3d", [](int n) { return MS3DJoints(n, true); }, 15000},
    {"MS3D/repeated_triangle", "ms3d", MS3DRepeatedTriangle, 4},
    {"SMD/plain_triangles", "smd", SMDPlain, 20000},
    {"SMD/node_chain", "smd", SMDNodeChain, 20000},
    {"SMD/materials", "smd", SMDMaterials, 20000},
    {"SMD/bone_slots", "smd", SMDBoneSlots, 1000},
    {"Ghoul2/flat_bones", "gla", [](int n) { return GLABones(n, false); }, 30000},
    {"Ghoul2/bone_chain", "gla", [](int n) { return GLABones(n, true); }, 30000},
};

}  // namespace

int main(int argc, char** argv) {
  RegisterBuiltInModelFormats();
  SetGameFolder(GameFolder().string());
  for (const TShape& shape : kShapes)
    for (const int size : {shape.Size, 4 * shape.Size}) {
      const std::string name = std::string(shape.Name) + "/" + std::to_string(size);
      benchmark::RegisterBenchmark(("Ours/" + name).c_str(), LoadShape, "shape." + std::string(shape.Extension), shape.Make(size))
          ->Unit(benchmark::kMillisecond);
    }
  return kv::bench::RunAfterFoldersSettle(argc, argv);
}
