// Free forms drawn under a real GL context: pixels read back for a triangle list and for face
// groups drawn with a library material.
#include <gtest/gtest.h>

#include <array>

#include "mesh/base_mesh.h"
#include "support/offscreen_scene.h"

namespace kv {
namespace {

constexpr int kFreeFormSize = 256;

class FreeFormDrawing : public OffscreenScene {
protected:
  FreeFormDrawing() : OffscreenScene(kFreeFormSize) {}
  void SetUp() override {
    OffscreenScene::SetUp();
    scene->Objects()->AddChild(form);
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

  TGLFreeForm* form = new TGLFreeForm(&owner);
};

TEST_F(FreeFormDrawing, ATriangleListDrawsInTheObjectsMaterial) {
  Triangle();
  form->Material()->FrontProperties()->Diffuse()->SetColorVector({1, 0, 0, 1});
  viewer->Render();
  EXPECT_EQ(Rgb(kFreeFormSize / 2, kFreeFormSize / 2), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(Rgb(1, kFreeFormSize - 2), (std::array<int, 3>{0, 0, 255}));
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
  EXPECT_EQ(Rgb(kFreeFormSize / 2, kFreeFormSize / 2), (std::array<int, 3>{0, 255, 0}));
}

}  // namespace
}  // namespace kv
