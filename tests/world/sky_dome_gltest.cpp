// The sky dome drawn in a real context: band colours above and below the horizon, stars, the
// computed Earth sky, all following the camera's position.
#include <gtest/gtest.h>

#include "world/earth_sky_dome.h"
#include "world/sky_dome.h"
#include "world_scene_fixture.h"
#include "support/rgb_colours.h"

namespace kv {
namespace {

class SkyDomeScene : public WorldScene {
protected:
  // The dome's frame has z up; the camera stays level with it.
  void Look(const TVector4f& direction) {
    camera->SetUp(direction.z != 0 ? TVector4f{0, 1, 0, 0} : TVector4f{0, 0, 1, 0});
    camera->SetDirection(direction);
    viewer->Render();
  }
  Rgb3 Centre() { return Rgb(kSize / 2, kSize / 2); }
  // Red below the horizon, green above.
  void TwoBands(TGLSkyDome* dome) {
    dome->Bands()->Clear();
    TSkyDomeBand* below = dome->Bands()->AddBand();
    below->SetStartAngle(-90);
    below->StartColor()->SetRGBA(1, 0, 0, 1);
    below->StopColor()->SetRGBA(1, 0, 0, 1);
    TSkyDomeBand* above = dome->Bands()->AddBand();
    above->SetStopAngle(90);
    above->StartColor()->SetRGBA(0, 1, 0, 1);
    above->StopColor()->SetRGBA(0, 1, 0, 1);
  }
};

TEST_F(SkyDomeScene, BandsColourTheSkyAboveAndBelowTheHorizonWhereverTheCameraIs) {
  auto* dome = Add<TGLSkyDome>();
  TwoBands(dome);
  Look({0, 0, -1, 0});
  EXPECT_EQ(Centre(), kRed);
  EXPECT_EQ(Rgb(2, 2), kRed);  // the dome fills the view
  Look({0, 0, 1, 0});
  EXPECT_EQ(Centre(), kGreen);
  camera->SetPositionXYZ(300, -200, 40);
  Look({1, 0, 0, 0});  // the horizon across the middle of the view
  EXPECT_EQ(Rgb(kSize / 2, kSize - 10), kGreen);
  EXPECT_EQ(Rgb(kSize / 2, 10), kRed);
}

TEST_F(SkyDomeScene, DefaultBandsRunFromWhiteAtTheHorizonToDarkBlueAtTheZenith) {
  Add<TGLSkyDome>();
  Look({0, 0, 1, 0});
  const Rgb3 zenith = Centre();
  EXPECT_NEAR(zenith[0], 35, 2);
  EXPECT_NEAR(zenith[2], 142, 2);
  Look({1, 0, 0, 0});
  const Rgb3 horizon = Rgb(kSize / 2, kSize / 2 + 1);
  EXPECT_GT(horizon[0], 200);  // nearly white just above the horizon
  EXPECT_EQ(Rgb(kSize / 2, 10), (Rgb3{0, 0, 255}));  // nothing below: the background
}

TEST_F(SkyDomeScene, StarsShineAtTheirPlaceSizedByMagnitude) {
  auto* dome = Add<TGLSkyDome>();
  TwoBands(dome);
  dome->Stars()->AddStar(0, 5, 0, 0xFF0000);   // blue (packed BGR), 4.5 pixels, above the horizon
  dome->Stars()->AddStar(0, -5, 4, 0xFFFFFF);  // white, 1.5 pixels, below
  Look({1, 0, 0, 0});
  int bright = 0, faint = 0;  // pixels of each in the centre column
  for (int y = 0; y < kSize; ++y) {
    const Rgb3 p = Rgb(kSize / 2, y);
    if (p == Rgb3{0, 255, 255}) bright += y > kSize / 2;  // blue added to green
    if (p == Rgb3{255, 255, 255}) faint += y < kSize / 2;  // white added to red
  }
  EXPECT_GE(bright, 3);
  EXPECT_LE(bright, 6);
  EXPECT_GE(faint, 1);
  EXPECT_LE(faint, 2);
}

TEST_F(SkyDomeScene, EarthSkyIsDeepBelowAndComputedAbove) {
  auto* dome = Add<TGLEarthSkyDome>();
  Look({0, 0, -1, 0});
  EXPECT_EQ(Centre(), (Rgb3{0, 51, 102}));  // DeepColor at the nadir
  Look({0, 0, 1, 0});
  const TVector4f zenith = dome->SkyColorAt(0, 1 - std::cos((90 - 75) * 3.14159265f / 180));
  const Rgb3 centre = Centre();
  EXPECT_NEAR(centre[0], zenith.x * 255, 3);
  EXPECT_NEAR(centre[1], zenith.y * 255, 3);
  EXPECT_NEAR(centre[2], zenith.z * 255, 3);
}

}  // namespace
}  // namespace kv
