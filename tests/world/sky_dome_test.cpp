// Sky dome bands, stars and the Earth sky's colours without a context.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/exceptions.h"
#include "primitive_checks.h"
#include "world/earth_sky_dome.h"

namespace kv {
namespace {

using SkyDomeEmit = Emitted;

TEST(SkyDome, BandAnglesAndCountsAreClamped) {
  TGLSkyDome dome;
  TSkyDomeBand* band = dome.Bands()->AddBand();
  // The start is clamped from 120 to 90 and pushes the stop up with it, so a band's start never
  // lies above its stop. Lowering the stop to -90 below pulls the start down in the same way.
  band->SetStartAngle(120);
  EXPECT_EQ(band->StartAngle(), 90);
  EXPECT_EQ(band->StopAngle(), 90);
  band->SetStopAngle(-100);
  EXPECT_EQ(band->StartAngle(), -90);
  band->SetSlices(1);
  EXPECT_EQ(band->Slices(), 3);
  band->SetSlices(1 << 30);
  EXPECT_EQ(band->Slices(), TSkyDomeBand::kMaxSlices);
  band->SetStacks(0);
  EXPECT_EQ(band->Stacks(), 1);
  // Band 0 is one the dome was constructed with, not the band changed above, so it still has the
  // default angles. The degree sign is the single byte B0.
  EXPECT_EQ(dome.Bands()->Band(0)->DisplayName(), "0: 0.0\xB0 - 15.0\xB0");
}

TEST_F(SkyDomeEmit, EqualAnglesDrawNothingAndStarsAreSizedByMagnitude) {
  TGLSkyDome dome;
  dome.Bands()->Clear();
  // A new band stops at 15 degrees, so raising the start to 30 drags the stop along and leaves a
  // band of no height.
  dome.Bands()->AddBand()->SetStartAngle(30);  // 30 .. 30
  EXPECT_TRUE(Named(Emit(dome), "glBegin").empty());
  dome.Stars()->AddStar(0, 0, 0, 0xFFFFFF);
  dome.Stars()->AddStar(10, 0, 3, 0xFFFFFF);
  dome.Stars()->AddStar(20, 0, 5, 0xFFFFFF);
  // Smaller magnitudes give larger points, and the sizes are set in the order the stars were
  // added.
  const Calls sizes = Named(Emit(dome), "glPointSize");
  EXPECT_EQ(sizes, (Calls{Call("glPointSize", 4.5f), Call("glPointSize", 1.5f), Call("glPointSize", 1.0f)}));
}

TEST(SkyDome, StarCountIsBounded) {
  TSkyDomeStars stars(nullptr);
  // This fills the list exactly to its limit, so the next star must throw.
  for (int i = 0; i < TSkyDomeStars::kMaxStars; ++i) stars.AddStar(0, 0, 0, 0);
  EXPECT_THROW(stars.AddStar(0, 0, 0, 0), EInvalidOperation);
}

TEST(EarthSkyDome, SkyColoursFollowSunAndTurbidity) {
  TGLEarthSkyDome dome;
  EXPECT_EQ(dome.Bands()->Count(), 0);
  dome.SetTurbidity(200);
  EXPECT_EQ(dome.Turbidity(), 120);
  EXPECT_EQ(dome.SunFalloff(), -1);
  EXPECT_EQ(dome.HazeFalloff(), -2);
  dome.SetSunElevation(90);
  // At 90 degrees k is about 0.00008, so the tint is almost white. The tolerance of 1e-6 is still
  // fine enough to tell it from pure white.
  const float k = std::exp(-3 * std::numbers::pi_v<float>);
  EXPECT_NEAR(dome.SunTint().y, 1 + (0.5f - 1) * k, 1e-6);
  EXPECT_NEAR(dome.SunTint().z, 1 - k, 1e-6);
}

TEST(EarthSkyDome, StarsFadeWithTheSun) {
  TGLEarthSkyDome dome;
  TSkyDomeStar* star = dome.Stars()->AddStar(0, 0, 0, 0x123456);
  // Fading replaces the star's own colour with a grey computed from the sun's elevation. At
  // elevation 0 the factor is 1, which gives full white and not the original 0x123456.
  dome.SetExtendedOptions(esoFadeStarsWithSun);
  dome.SetSunElevation(45);
  EXPECT_EQ(star->Color, 0u);  // round(0.5^11 x 255) = 0
  dome.SetSunElevation(0);
  EXPECT_EQ(star->Color, 0xFFFFFFu);
}

TEST_F(SkyDomeEmit, EarthSkyWithFewStacksStaysWithinTheDome) {
  TGLEarthSkyDome dome;
  // So few stacks are where dividing the dome's height into rings can degenerate. An undefined
  // coordinate would show up as "nan" in the recorded call's text.
  for (int stacks : {1, 2, 3}) {
    dome.SetStacks(stacks);
    for (const std::string& call : Named(Emit(dome), "glVertex3f")) EXPECT_EQ(call.find("nan"), std::string::npos) << call;
  }
}

}  // namespace
}  // namespace kv
