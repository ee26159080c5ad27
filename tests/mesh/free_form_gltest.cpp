// Free forms drawn under a real GL context: pixels read back for a triangle list and for face
// groups drawn with a library material.
#include <gtest/gtest.h>

#include <array>

#include "core/scene/scene_graph.h"
#include "core/view/non_visual_viewer.h"
#include "mesh/base_mesh.h"
#include "platform/glx_display.h"

namespace kv {
namespace {

constexpr int kSize = 256;

class FreeFormDrawing : public ::testing::Test {
protected:
  void SetUp() override {
    if (!GLXDisplayAvailable()) GTEST_SKIP() << "no X display with GLX";
    viewer->SetWidth(kSize);
    viewer->SetHeight(kSize);
    camera->SetPositionXYZ(0, 0, 5);
    viewer->SetCamera(camera);
    viewer->Buffer().SetBackgroundColor(0xFF0000);  // blue
    viewer->Buffer().SetLighting(false);
    scene->Objects()->AddChild(form);
  }
  std::array<int, 3> Pixel(int x, int y) {
    unsigned char rgba[4] = {};
    viewer->ReadPixel(x, y, rgba);
    return {rgba[0], rgba[1], rgba[2]};
  }
  // A triangle facing the camera that covers the centre of the view.
  TMeshObject* Triangle() {
    auto* mesh = new TMeshObject(&form->MeshObjects());
    mesh->Vertices().AppendXYZ(-1, -1, 0);
    mesh->Vertices().AppendXYZ(1, -1, 0);
    mesh->Vertices().AppendXYZ(0, 1, 0);
    form->StructureChanged();
    return mesh;
  }

  TComponent owner;
  TGLSceneGraph* scene = new TGLSceneGraph(&owner);
  TGLCamera* camera = TGLBaseSceneObject::CreateAsChild<TGLCamera>(scene->Cameras());
  TGLMemoryViewer* viewer = new TGLMemoryViewer(&owner);
  TGLFreeForm* form = new TGLFreeForm(&owner);
};

TEST_F(FreeFormDrawing, ATriangleListDrawsInTheObjectsMaterial) {
  Triangle();
  form->Material()->FrontProperties()->Diffuse()->SetColorVector({1, 0, 0, 1});
  viewer->Render();
  EXPECT_EQ(Pixel(kSize / 2, kSize / 2), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(Pixel(1, kSize - 2), (std::array<int, 3>{0, 0, 255}));
}

TEST_F(FreeFormDrawing, FaceGroupsDrawWithTheirLibraryMaterial) {
  TMeshObject* mesh = Triangle();
  mesh->SetMode(moFaceGroups);
  auto* group = new TFGVertexIndexList(&mesh->FaceGroups());
  for (int i : {0, 1, 2}) group->AddIndex(i);
  group->SetMaterialName("Green");
  auto* library = new TGLMaterialLibrary(&owner);
  TGLLibMaterial* green = library->Materials()->NewMaterial();
  green->SetName("Green");
  green->Material()->FrontProperties()->Diffuse()->SetColorVector({0, 1, 0, 1});
  form->SetMaterialLibrary(library);
  viewer->Render();
  EXPECT_EQ(Pixel(kSize / 2, kSize / 2), (std::array<int, 3>{0, 255, 0}));
}

}  // namespace
}  // namespace kv
