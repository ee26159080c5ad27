// The sky box drawn in a real context: which face fills the view, how it follows the camera and
// turns with its object, its styles, cloud plane and children.
#include <gtest/gtest.h>

#include "core/material/material_library.h"
#include "world/cube.h"
#include "world/sky_box.h"
#include "world_scene_fixture.h"
#include "support/rgb_colours.h"

namespace kv {
namespace {

const Rgb3 kFront{255, 0, 0}, kBack{0, 255, 0}, kTop{255, 255, 0}, kBottom{0, 255, 255}, kLeft{255, 0, 255},
    kRight{255, 255, 255}, kClouds{128, 128, 128}, kBackground{0, 0, 255};

class SkyBoxScene : public WorldScene {
protected:
  void SetUp() override {
    WorldScene::SetUp();
    if (IsSkipped()) return;
    const std::pair<const char*, Rgb3> faces[] = {{"F", kFront}, {"B", kBack},   {"T", kTop},   {"D", kBottom},
                                                  {"L", kLeft},  {"R", kRight},  {"C", kClouds}};
    for (const auto& [name, rgb] : faces) {
      TGLLibMaterial* material = library->Materials()->NewMaterial();
      material->SetName(name);
      material->Material()->FrontProperties()->Diffuse()->SetRGBA(rgb[0] / 255.f, rgb[1] / 255.f, rgb[2] / 255.f, 1);
    }
    sky->SetMaterialLibrary(library);
    sky->SetMatNameFront("F");
    sky->SetMatNameBack("B");
    sky->SetMatNameTop("T");
    sky->SetMatNameBottom("D");
    sky->SetMatNameLeft("L");
    sky->SetMatNameRight("R");
  }
  void Look(const TVector4f& direction, const TVector4f& up = {0, 1, 0, 0}) {
    camera->SetUp(up);
    camera->SetDirection(direction);
  }
  Rgb3 Centre() { return Rgb(kSize / 2, kSize / 2); }

  TGLMaterialLibrary* library = new TGLMaterialLibrary(&owner);
  TGLSkyBox* sky = Add<TGLSkyBox>();
};

TEST_F(SkyBoxScene, EachViewDirectionShowsItsFaceBehindTheSceneWhereverTheCameraIs) {
  auto* cube = Add<TGLCube>();  // drawn after the sky box, in front of it
  cube->SetPositionXYZ(0, 0, -2);
  cube->SetCubeWidth(0.5f);
  cube->Material()->FrontProperties()->Diffuse()->SetRGBA(0, 0, 0, 1);
  viewer->Render();
  EXPECT_EQ(Centre(), (Rgb3{0, 0, 0}));
  EXPECT_EQ(Rgb(3, 3), kFront);
  cube->SetVisible(false);
  const struct {
    TVector4f Position, Direction, Up;
    Rgb3 Face;
  } views[] = {
      {{0, 0, 5, 1}, {0, 0, -1, 0}, {0, 1, 0, 0}, kFront},   {{300, -40, 7, 1}, {0, 0, -1, 0}, {0, 1, 0, 0}, kFront},
      {{0, 0, 5, 1}, {0, 0, 1, 0}, {0, 1, 0, 0}, kBack},     {{0, 0, 5, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, kRight},
      {{0, 0, 5, 1}, {-1, 0, 0, 0}, {0, 1, 0, 0}, kLeft},    {{0, 0, 5, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}, kTop},
      {{-9, 9, 9, 1}, {0, -1, 0, 0}, {0, 0, 1, 0}, kBottom},
  };
  for (const auto& v : views) {
    camera->SetPosition(v.Position);
    Look(v.Direction, v.Up);
    viewer->Render();
    EXPECT_EQ(Centre(), v.Face) << v.Direction.x << " " << v.Direction.y << " " << v.Direction.z;
    EXPECT_EQ(Rgb(3, 3), v.Face);  // the box fills the whole view
  }
}

TEST_F(SkyBoxScene, TurningTheObjectTurnsTheBoxWhileItsPositionAndScaleChangeNothing) {
  sky->SetPositionXYZ(0, 0, -1000);
  sky->SetScale({0.001f, 5, 5, 0});
  viewer->Render();
  EXPECT_EQ(Centre(), kFront);
  sky->SetTurnAngle(90);  // the box's front now lies where its right side was
  viewer->Render();
  EXPECT_NE(Centre(), kFront);
  EXPECT_TRUE(Centre() == kLeft || Centre() == kRight) << Centre()[0] << "," << Centre()[1] << "," << Centre()[2];
}

TEST_F(SkyBoxScene, StylesKeepTheirPartOfTheBox) {
  // Three samples: the top edge of a view of the horizon (above it), the centre of a view 27
  // degrees down (into the front face's lower half), and the centre of a view straight down.
  const struct {
    TGLSkyBoxStyle Style;
    Rgb3 AboveHorizon, Down, SteepDown;
  } cases[] = {
      {sbsFull, kFront, kFront, kBottom},
      {sbsTopHalf, kFront, kBackground, kBackground},
      {sbsBottomHalf, kBackground, kFront, kBottom},
      {sbTopTwoThirds, kFront, kBottom, kBottom},  // its bottom face lies at y = -1/3
      {sbsTopHalfClamped, kFront, kFront, kBackground},  // the sides reach down to y = -1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.Style));
    sky->SetStyle(c.Style);
    Look({0, 0, -1, 0});
    viewer->Render();
    EXPECT_EQ(Rgb(kSize / 2, kSize - 3), c.AboveHorizon);
    Look({0, -0.5f, -1, 0});
    viewer->Render();
    EXPECT_EQ(Centre(), c.Down);
    Look({0, -1, -0.2f, 0});
    viewer->Render();
    EXPECT_EQ(Centre(), c.SteepDown);
  }
}

TEST_F(SkyBoxScene, ACloudPlaneIsDrawnOnlyWhenNamedBelowTheTopFace) {
  Look({0, 1, 0, 0}, {0, 0, 1, 0});
  viewer->Render();
  EXPECT_EQ(Centre(), kTop);
  sky->SetMatNameClouds("C");
  viewer->Render();
  EXPECT_EQ(Centre(), kClouds);
  sky->SetMatNameClouds("no such material");
  viewer->Render();
  EXPECT_EQ(Centre(), kTop);
}

TEST_F(SkyBoxScene, ChildrenAreDrawnInTheCameraCentredFrameAndNothingWithoutALibrary) {
  auto* child = Add<TGLCube>(sky);
  child->SetPositionXYZ(0, 0, -20);
  child->SetCubeWidth(4);
  child->SetCubeHeight(4);
  child->Material()->FrontProperties()->Diffuse()->SetRGBA(0, 0, 0, 1);
  camera->SetPositionXYZ(80, 10, -40);
  viewer->Render();
  EXPECT_EQ(Centre(), (Rgb3{0, 0, 0}));  // the child follows the camera with the box
  EXPECT_EQ(Rgb(3, 3), kFront);
  sky->SetMatNameFront("gone");
  viewer->Render();
  EXPECT_EQ(Rgb(3, 3), kBackground);  // a face whose material is missing is left out
  delete library;
  EXPECT_EQ(sky->MaterialLibrary(), nullptr);
  viewer->Render();
  EXPECT_EQ(Centre(), kBackground);
  EXPECT_EQ(Rgb(3, 3), kBackground);
}

}  // namespace
}  // namespace kv
