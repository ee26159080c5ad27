// Free forms drawn under a real GL context: pixels read back for a triangle list and for face
// groups drawn with a library material.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "mesh/base_mesh.h"
#include "mesh/vertex_array_mesh.h"
#include "support/offscreen_scene.h"
#include "world/state_cache_checks.h"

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
  TMeshObject* Triangle() { return TriangleIn(*form, true); }
  // The same triangle at depth z in `owner`, facing the camera or away from it.
  static TMeshObject* TriangleIn(TGLFreeForm& owner, bool facingCamera, float z = 0) {
    auto* mesh = new TMeshObject(&owner.MeshObjects());
    mesh->Vertices().AppendXYZ(-1, -1, z);
    mesh->Vertices().AppendXYZ(facingCamera ? 1 : 0, facingCamera ? -1 : 1, z);
    mesh->Vertices().AppendXYZ(facingCamera ? 0 : 1, facingCamera ? 1 : -1, z);
    owner.StructureChanged();
    return mesh;
  }
  // A library holding one material named `name` of diffuse `color`, used by the form.
  void UseLibraryMaterial(const char* name, const TVector4f& color) {
    auto* library = new TGLMaterialLibrary(&owner);
    TGLLibMaterial* material = library->Materials()->NewMaterial();
    material->SetName(name);
    material->Material()->FrontProperties()->Diffuse()->SetColorVector(color);
    form->SetMaterialLibrary(library);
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
  UseLibraryMaterial("Green", {0, 1, 0, 1});
  viewer->Render();
  EXPECT_EQ(Rgb(kFreeFormSize / 2, kFreeFormSize / 2), (std::array<int, 3>{0, 255, 0}));
}

TEST_F(FreeFormDrawing, VertexColouredFaceGroupsLeaveTheStateCacheTrue) {
  // The form's own material turns culling off; its group's library material turns it back on for
  // the buffer, inside the attribute push of vertex colours whose pop turns it off again.
  TMeshObject* mesh = Triangle();
  for (int vertex = 0; vertex < 3; ++vertex) mesh->Colors().AppendVector({1, 1, 0, 1});
  mesh->SetMode(moFaceGroups);
  auto* group = new TFGVertexIndexList(&mesh->FaceGroups());
  for (int i : {0, 1, 2}) group->AddIndex(i);
  group->SetMaterialName("Plain");
  UseLibraryMaterial("Plain", {1, 1, 1, 1});
  form->Material()->SetFaceCulling(fcNoCull);
  // Drawn after the form, nearer the camera and facing away: the buffer's culling hides it.
  auto* behind = new TGLFreeForm(&owner);
  scene->Objects()->AddChild(behind);
  TriangleIn(*behind, false, 1);
  behind->Material()->FrontProperties()->Diffuse()->SetColorVector({1, 0, 0, 1});
  // A vertex-array mesh with vertex colours and the polygon group pushed, drawn last.
  auto* strip = Add<TGLMesh>();
  strip->SetPositionXYZ(0, 0, -50);
  std::string atEnd;
  viewer->Buffer().WrapUpRendering = [&](TObject*, TRenderContextInfo& rci) { atEnd = CacheMismatches(*rci.glStates); };
  for (int frame = 0; frame < 2; ++frame) {  // the second frame replays the lists the first compiled
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    atEnd = "not drawn";
    viewer->Render();
    EXPECT_EQ(atEnd, "");
    EXPECT_EQ(Rgb(kFreeFormSize / 2, kFreeFormSize / 2), (std::array<int, 3>{255, 255, 0}));
  }
}

}  // namespace
}  // namespace kv
