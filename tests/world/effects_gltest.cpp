// Shadow volumes and post effects drawn in a real context and read back.
#include <gtest/gtest.h>

#include <vector>

#include "core/scene/light_source.h"
#include "core/scene/scene_buffer.h"
#include "core/scene/scene_object_kinds.h"
#include "world/cube.h"
#include "world/plane.h"
#include "world/polyhedra.h"
#include "world/post_effect.h"
#include "world/shadow_volume.h"
#include "projection.h"
#include "state_cache_checks.h"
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

// A lit frame with the volume between the scene's lights and an object drawn after it: the state
// cache holds what OpenGL holds right after the volume and at the end of the frame, in every mode,
// and the object after the volume is lit as it is without the volume.
TEST_F(ShadowScene, ObjectsAfterTheVolumeAreLitAndTheCacheStaysTrue) {
  viewer->Buffer().SetLighting(true);
  auto* probe = Add<TGLDirectOpenGL>();
  auto* after = Add<TGLCube>();
  after->SetPositionXYZ(0, 2.5f, 0);
  after->SetScale({0.5f, 0.5f, 0.5f, 0});
  std::string afterVolume, atEnd;
  probe->OnRender = [&](TObject*, TRenderContextInfo& rci) { afterVolume = CacheMismatches(*rci.glStates); };
  viewer->Buffer().WrapUpRendering = [&](TObject*, TRenderContextInfo& rci) { atEnd = CacheMismatches(*rci.glStates); };

  volume->SetActive(false);
  viewer->Render();
  const auto [afterX, afterY] = ProjectToPixel(*camera, kSize, 0, 2.5f, 0.25f);
  const Rgb3 lit = Rgb(afterX, afterY);
  ASSERT_GT(lit[0], 100);  // lit by the light, far above the scene's ambient light alone
  struct Case {
    TGLShadowVolumeMode mode;
    TGLShadowVolumeOptions options;
  };
  for (const Case& c : {Case{svmAccurate, svoCacheSilhouettes | svoScissorClips}, Case{svmDarkening, svoCacheSilhouettes},
                        Case{svmAccurate, svoShowVolumes | svoWorldScissorClip}}) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << ", options " << int(c.options));
    volume->SetActive(true);
    volume->SetMode(c.mode);
    volume->SetOptions(c.options);
    for (int frame = 0; frame < 2; ++frame) {  // the second frame replays the lists the first compiled
      afterVolume = atEnd = "not drawn";
      viewer->Render();
      EXPECT_EQ(afterVolume, "");
      EXPECT_EQ(atEnd, "");
      EXPECT_EQ(Rgb(afterX, afterY), lit);
    }
  }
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
