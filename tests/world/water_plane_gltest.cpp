// The water plane drawn lit in a real context and read back.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/scene/light_source.h"
#include "world/water_plane.h"
#include "world_scene_fixture.h"

namespace kv {
namespace {

class WaterScene : public WorldScene {
protected:
  void SetUp() override {
    WorldScene::SetUp();
    if (IsSkipped()) return;
    viewer->Buffer().SetLighting(true);
    // Looking straight down on the plane, lit from the eye.
    camera->SetPositionXYZ(0, 5, 0);
    camera->SetDirection({0, -1, 0, 0});
    camera->SetUp({0, 0, -1, 0});
    auto* light = Add<TGLLightSource>();
    light->SetPositionXYZ(0, 5, 0);
    light->SetLightStyle(lsOmni);
    water = Add<TGLWaterPlane>();
    water->SetScale({4, 1, 4, 0});
    water->SetRainTimeInterval(0);
    water->Material()->FrontProperties()->Diffuse()->SetRGBA(1, 1, 1, 1);
  }
  // The spread of red over the middle of the plane: calm water under a light above it shades
  // almost evenly, tilted ripples from bright to dark.
  int ShadingSpread() {
    int low = 255, high = 0;
    for (int y = kSize / 2 - 8; y <= kSize / 2 + 8; y += 2)
      for (int x = kSize / 4; x < 3 * kSize / 4; ++x) {
        low = std::min(low, Rgb(x, y)[0]);
        high = std::max(high, Rgb(x, y)[0]);
      }
    return high - low;
  }
  TGLWaterPlane* water = nullptr;
};

TEST_F(WaterScene, RipplesShadeTheLitSurfaceWhereCalmWaterIsEven) {
  viewer->Render();
  const auto calmCentre = Rgb(kSize / 2, kSize / 2);
  EXPECT_GT(calmCentre[0], 100) << "the lit water covers the centre";
  EXPECT_EQ(calmCentre[0], calmCentre[2]) << "white, not the blue background";
  EXPECT_LT(ShadingSpread(), 20);

  for (int k = 20; k < 44; k += 6) water->KickCell(k, 32);
  for (int step = 0; step < 4; ++step) water->SimulateStep();
  water->StructureChanged();
  viewer->Render();
  EXPECT_GT(ShadingSpread(), 100);
}

TEST_F(WaterScene, MaskedLandShowsTheBackground) {
  TBitmap bitmap(2, 1, TPixelFormat::pf24bit);
  std::fill_n(bitmap.ScanLine(0) + 3, 3, uint8_t(255));  // left pixel black: land
  TPicture mask;
  mask.SetGraphic(&bitmap);
  water->SetMask(mask);
  viewer->Render();
  // The plane spans 4 units at a distance of 5: its left quarter is land, its right quarter water.
  EXPECT_EQ(Rgb(kSize / 2 - 20, kSize / 2), (std::array<int, 3>{0, 0, 255}));
  EXPECT_GT(Rgb(kSize / 2 + 20, kSize / 2)[0], 100);
}

}  // namespace
}  // namespace kv
