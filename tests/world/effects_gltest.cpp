// Shadow volumes and post effects drawn in a real context and read back.
#include <gtest/gtest.h>

#include <vector>

#include "core/scene/light_source.h"
#include "world/cube.h"
#include "world/plane.h"
#include "world/polyhedra.h"
#include "world/post_effect.h"
#include "world/shadow_volume.h"
#include "world_scene_fixture.h"
#include "support/rgb_colours.h"

namespace kv {
namespace {

using Effects = WorldScene;

class ShadowScene : public WorldScene {
protected:
  void SetUp() override {
    WorldScene::SetUp();
    if (IsSkipped()) return;
    viewer->Buffer().SetContextOptions(viewer->Buffer().ContextOptions() | roStencilBuffer);
    camera->SetPositionXYZ(0, 0, 20);  // one unit on the floor is about 16 pixels
    volume = Add<TGLShadowVolume>();
    volume->SetMode(svmDarkening);
    floor = Add<TGLPlane>(volume);
    floor->SetWidth(6);
    floor->SetHeight(6);
    floor->SetPositionXYZ(0, 0, -1);
    floor->Material()->FrontProperties()->Diffuse()->SetRGBA(0, 1, 0, 1);
    cube = Add<TGLCube>(volume);
    cube->SetScale({0.5f, 0.5f, 0.5f, 0});
    cube->Material()->FrontProperties()->Diffuse()->SetRGBA(1, 0, 0, 1);
    light = Add<TGLLightSource>();
    light->SetPositionXYZ(2, 0, 3);
    light->SetLightStyle(lsOmni);
    volume->Lights().RegisterCaster(light);
    volume->Occluders().RegisterCaster(cube);
  }
  std::vector<unsigned char> Frame() {
    std::vector<unsigned char> pixels;
    for (int y = 0; y < kSize; y += 3)
      for (int x = 0; x < kSize; x += 3)
        for (int c : Pixel(x, y)) pixels.push_back(static_cast<unsigned char>(c));
    return pixels;
  }
  TGLShadowVolume* volume = nullptr;
  TGLPlane* floor = nullptr;
  TGLCube* cube = nullptr;
  TGLLightSource* light = nullptr;
};

// The cube's shadow falls on the floor to the left (light to the right), from x = -1.27 to -0.55:
// 0.9 units (15 pixels) left of the centre is in shadow, as far right is lit floor.
constexpr int kShadowX = WorldScene::kSize / 2 - 15, kLitX = WorldScene::kSize / 2 + 15;

TEST_F(ShadowScene, ActiveVolumeDarkensTheFloorBehindTheCube) {
  viewer->Render();
  EXPECT_EQ(Rgb(kSize / 2, kSize / 2), (Rgb3{255, 0, 0}));
  EXPECT_EQ(Rgb(kLitX, kSize / 2), (Rgb3{0, 255, 0}));
  const Rgb3 shadow = Rgb(kShadowX, kSize / 2);
  EXPECT_EQ(shadow[0], 0);
  EXPECT_NEAR(shadow[1], 128, 2);  // half the green under (0, 0, 0, 0.5)

  volume->SetActive(false);
  viewer->Render();
  EXPECT_EQ(Rgb(kShadowX, kSize / 2), (Rgb3{0, 255, 0}));
}

TEST_F(ShadowScene, APolyhedronCastsItsShadowThroughItsBoundingDisc) {
  // Objects without an outline of their own extrude a disc as wide as their bounding sphere.
  delete cube;
  auto* solid = Add<TGLDodecahedron>(volume);
  solid->SetScale({0.5f, 0.5f, 0.5f, 0});
  volume->Occluders().RegisterCaster(solid);
  viewer->Render();
  EXPECT_EQ(Rgb(kLitX, kSize / 2), (Rgb3{0, 255, 0}));
  EXPECT_NEAR(Rgb(kShadowX, kSize / 2)[1], 128, 2);
}

TEST_F(ShadowScene, InactiveVolumeAndNeutralPostEffectChangeNoPixel) {
  volume->SetActive(false);
  viewer->Render();
  const auto alone = Frame();
  Add<TGLPostEffect>(volume)->SetPreset(pepNone);
  viewer->Render();
  EXPECT_EQ(Frame(), alone);
}

TEST_F(ShadowScene, NegativePostEffectInvertsWhatWasDrawnBeforeIt) {
  volume->SetActive(false);
  Add<TGLPostEffect>(volume)->SetPreset(pepNegative);
  viewer->Render();
  EXPECT_EQ(Rgb(kSize / 2, kSize / 2), (Rgb3{0, 255, 255}));
  EXPECT_EQ(Rgb(kLitX, kSize / 2), (Rgb3{255, 0, 255}));
  EXPECT_EQ(Rgb(2, 2), (Rgb3{255, 255, 0}));
}

}  // namespace
}  // namespace kv
