// BSP maps drawn under a real GL context: with culling by cluster, a camera in one cluster draws
// only the faces of the clusters it can see; a face two leaves list is drawn once.
#include <gtest/gtest.h>

#include <array>

#include "mesh/base_mesh.h"
#include "mesh/bsp_mesh_object.h"
#include "support/load_model_bytes.h"
#include "support/offscreen_scene.h"
#include "support/q3bsp_test_writer.h"
#include "support/rgb_colours.h"

namespace kv {
namespace {

constexpr int kQ3bspSize = 128;

class BspDrawing : public OffscreenScene {
protected:
  BspDrawing() : OffscreenScene(kQ3bspSize) {}
  void SetUp() override {
    OffscreenScene::SetUp();
    scene->Objects()->AddChild(form);
    form->Material()->FrontProperties()->Diffuse()->SetColorVector({1, 0, 0, 1});
    form->Material()->SetFaceCulling(fcNoCull);
    // What is drawn depends on the camera: no display list.
    form->SetObjectStyle(form->ObjectStyle() | osDirectDraw);
  }
  void Load(const test::TQ3BSPContent& map) { test::LoadModelBytes(*form, test::WriteQ3BSP(map), "rooms.bsp"); }
  // The left and right of the view from a camera at (x, 0, 5).
  std::array<std::array<int, 3>, 2> SidesFrom(float x) {
    camera->SetPositionXYZ(x, 0, 5);
    viewer->Render();
    return {Rgb(kQ3bspSize / 4, kQ3bspSize / 2), Rgb(3 * kQ3bspSize / 4, kQ3bspSize / 2)};
  }
  TBSPMeshObject& Map() { return *static_cast<TBSPMeshObject*>(form->MeshObjects()[0]); }

  TGLFreeForm* form = new TGLFreeForm(&owner);
};

TEST_F(BspDrawing, ACameraInOneClusterDrawsOnlyWhatItCanSee) {
  Load(test::TwoClusterMap());
  using Sides = std::array<std::array<int, 3>, 2>;
  EXPECT_EQ(SidesFrom(0.1f), (Sides{kRed, kRed}));  // no culling: both faces
  Map().SetCullByCluster(true);
  EXPECT_EQ(SidesFrom(0.1f), (Sides{kRed, kBlue}));  // from cluster 0 only cluster 1's face
  EXPECT_EQ(SidesFrom(-0.1f), (Sides{kRed, kRed}));  // cluster 1 sees both
}

// Added over the blue background, a dark red drawn twice would show twice as red.
TEST_F(BspDrawing, AFaceTwoVisibleLeavesListIsDrawnOnce) {
  Load(test::SharedFaceMap());
  form->Material()->FrontProperties()->Diffuse()->SetColorVector({0.4f, 0, 0, 1});
  form->Material()->SetBlendingMode(bmAdditive);
  using Sides = std::array<std::array<int, 3>, 2>;
  EXPECT_EQ(SidesFrom(-0.1f), (Sides{{{102, 0, 255}, {102, 0, 255}}}));
}

}  // namespace
}  // namespace kv
