// Every shared model that reads, written by each format that writes meshes of any kind and read
// back: the same triangles over the same area.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/material/material_library.h"
#include "mesh/base_mesh.h"
#include "mesh/vector_file.h"
#include "platform/content_path.h"
#include "support/triangle_area.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// Loads `file` with its folder as the game folder, missing textures ignored; the error's message
// when it does not read, else empty.
std::string LoadWithItsFolder(TGLFreeForm& form, const fs::path& file) {
  SetGameFolder(file.parent_path().string());
  form.SetIgnoreMissingTextures(true);
  try {
    form.LoadModelFile(file.string());
    return {};
  } catch (const std::exception& e) {
    return e.what();
  }
}

TEST(ModelRoundTrip, EverySharedModelReadsBackFromEachWriterWithItsTriangles) {
  const fs::path models = fs::path(KV_SHARED_DIR) / "testdata" / "models";
  if (!fs::exists(models)) GTEST_SKIP() << "no shared model folder";
  const fs::path out = fs::path(::testing::TempDir()) / ("round_trip_" + std::to_string(getpid()));
  int modelsRead = 0;
  for (const auto& entry : fs::recursive_directory_iterator(models)) {
    if (!entry.is_regular_file() || entry.path().parent_path().filename() == "bad") continue;
    const std::string extension = entry.path().extension().string();
    if (extension.size() < 2 || !ModelFormatRegistry().ClassForExtension(extension.substr(1))) continue;
    TGLMaterialLibrary library;
    TGLFreeForm form;
    form.SetMaterialLibrary(&library);
    if (!LoadWithItsFolder(form, entry.path()).empty()) continue;
    const int triangles = form.MeshObjects().TriangleCount();
    if (triangles == 0) continue;  // points only: nothing to compare
    ++modelsRead;
    const double area = test::TriangleArea(form.MeshObjects());
    for (const char* format : {"glsm", "stl", "nmf", "obj", "smd"}) {
      SCOPED_TRACE(entry.path().string() + " as " + format);
      fs::remove_all(out);
      fs::create_directories(out);
      const fs::path written = out / (entry.path().stem().string() + "." + format);
      SetGameFolder(out.string());
      try {
        form.SaveModelFile(written.string());
      } catch (const std::exception& e) {
        ADD_FAILURE() << "not written: " << e.what();
        continue;
      }
      TGLMaterialLibrary readLibrary;
      TGLFreeForm copy;
      copy.SetMaterialLibrary(&readLibrary);
      if (const std::string error = LoadWithItsFolder(copy, written); !error.empty()) {
        ADD_FAILURE() << "not read back: " << error;
        continue;
      }
      EXPECT_EQ(copy.MeshObjects().TriangleCount(), triangles);
      EXPECT_NEAR(test::TriangleArea(copy.MeshObjects()), area, 1e-4 * area + 1e-9);
    }
  }
  SetGameFolder(".");
  fs::remove_all(out);
  EXPECT_GT(modelsRead, 20);
}

}  // namespace
}  // namespace kv
