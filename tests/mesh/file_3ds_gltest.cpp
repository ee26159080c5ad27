// 3DS models drawn under a real GL context: a square whose material maps a green texture named in
// upper case (the file is lower case), and a key-framed square drawn where the file stores it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "core/image/tga_image.h"
#include "core/material/material_library.h"
#include "mesh/actor.h"
#include "platform/content_path.h"
#include "platform/streams.h"
#include "support/offscreen_scene.h"
#include "support/rgb_colours.h"
#include "support/tds_test_writer.h"

namespace kv {
namespace {

using namespace test;
namespace fs = std::filesystem;

constexpr int k3dsSize = 128;

// A square of side 2 h around (x, 0, 0) facing the camera, mapped whole by one material. The view
// spans about 0.85 units each side of the centre.
TTestMesh Square3ds(float x, float h, const std::string& material) {
  TTestMesh m;
  m.name = "Square";
  m.vertices = {{x - h, -h, 0}, {x + h, -h, 0}, {x + h, h, 0}, {x - h, h, 0}};
  m.texCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  m.faces = {{0, 1, 2}, {0, 2, 3}};
  if (!material.empty()) m.materials = {{material, {0, 1}}};
  return m;
}

class File3DSDrawing : public OffscreenScene {
protected:
  File3DSDrawing() : OffscreenScene(k3dsSize) {}
  void SetUp() override {
    OffscreenScene::SetUp();
    if (IsSkipped()) return;
    scene->Objects()->AddChild(actor);
    library = new TGLMaterialLibrary(&owner);
    actor->SetMaterialLibrary(library);
  }
  void TearDown() override {
    SetGameFolder(".");
    if (!folder.empty()) fs::remove_all(folder);
  }

  void Load(const std::string& bytes, const std::string& name) {
    TStringStream stream(bytes);
    actor->LoadModelStream(name, stream);
    actor->StructureChanged();
  }

  TGLActor* actor = new TGLActor(&owner);
  TGLMaterialLibrary* library = nullptr;
  fs::path folder;
};

TEST_F(File3DSDrawing, ATexturedModelDrawsItsTexture) {
  folder = fs::temp_directory_path() / ("kv_3ds_draw_" + std::to_string(getpid()));
  fs::create_directories(folder);
  TTGAImage green;
  green.SetSize(4, 4, TPixelFormat::pf24bit);
  for (int y = 0; y < 4; ++y) {
    uint8_t* row = green.ScanLine(y);
    for (int x = 0; x < 4; ++x) row[3 * x] = 0, row[3 * x + 1] = 255, row[3 * x + 2] = 0;
  }
  green.SaveToFile((folder / "grass.tga").string());
  SetGameFolder(folder.string() + "/");
  Load(Scene(Material("Grass", {255, 255, 255}, 0, "GRASS.TGA") + Square3ds(0, 0.5f, "Grass").Write()), (folder / "square.3ds").string());
  viewer->Render();
  EXPECT_EQ(Rgb(k3dsSize / 2, k3dsSize / 2), (Rgb3{0, 255, 0}));
  EXPECT_EQ(Rgb(2, 2), (Rgb3{0, 0, 255}));  // the background beside it
}

// The square's node hangs under the camera's, whose keys would carry it far out of view: the keys
// are not applied, so every frame shows the square left of the centre, as stored.
TEST_F(File3DSDrawing, AKeyFramedSquareUnderTheCameraIsDrawnAsStoredAtEveryFrame) {
  const std::string nodes = Node(0xB003, 0, "Cam", -1, Track(0xB020, {{0, {0, -150, 120}}})) +
                            MeshNode(1, "Square", 0, Track(0xB020, {{0, {0, 0, -190}}, {10, {1, 0, -190}}}));
  Load(Scene(Square3ds(-0.5f, 0.25f, "").Write() + Camera("Cam", {0, 0, 10}, {0, 0, 0}, 50), KeyFramer(10, nodes)),
       "moving.3ds");
  const int left = k3dsSize / 2 - int(k3dsSize / 2 * 0.5f / 0.85f), right = k3dsSize / 2 + int(k3dsSize / 2 * 0.5f / 0.85f);
  for (int frame : {0, 10}) {
    actor->SetCurrentFrame(frame);
    viewer->Render();
    EXPECT_NE(Rgb(left, k3dsSize / 2), (Rgb3{0, 0, 255})) << frame;
    EXPECT_EQ(Rgb(right, k3dsSize / 2), (Rgb3{0, 0, 255})) << frame;
  }
}

}  // namespace
}  // namespace kv
