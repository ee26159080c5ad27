// TGLEarthSkyDome: a sky dome whose daylight sky is computed from a sun elevation and a turbidity
// (sun, haze and sky tints falling off with the distance to the sun and to the horizon), under
// its bands and stars. The sun stands in the dome's x-z plane, towards +x.
#pragma once
#include <memory>
#include <vector>

#include "world/sky_dome.h"

namespace kv {

enum TEarthSkydomeOption : unsigned char { esoFadeStarsWithSun = 1, esoRotateOnTwelveHours = 2 };
using TEarthSkydomeOptions = unsigned char;  // a set of TEarthSkydomeOption bits

class TGLEarthSkyDome : public TGLSkyDome {
  KV_CLASS(TGLEarthSkyDome)
public:
  // Highest slice and stack counts; larger writes store these.
  static constexpr int kMaxSlices = 1024, kMaxStacks = 1024;

  // Sun at 75 degrees, turbidity 15, 48 slices, 24 stacks, no bands.
  explicit TGLEarthSkyDome(TComponent* owner = nullptr);
  ~TGLEarthSkyDome() override;

  // Clamped to -90 .. 90; a change updates the sky colours.
  float SunElevation() const { return sunElevation_; }
  void SetSunElevation(float elevation);
  // Clamped to 1 .. 120; updates the sky colours.
  float Turbidity() const { return turbidity_; }
  void SetTurbidity(float turbidity);
  // The colours the sky is computed from; writes copy them and update the sky colours, as does a
  // later change of any but DeepColor (the colour below the horizon).
  TGLColor* SunZenithColor() const { return colors_[0].get(); }
  TGLColor* SunDawnColor() const { return colors_[1].get(); }
  TGLColor* HazeColor() const { return colors_[2].get(); }
  TGLColor* SkyColor() const { return colors_[3].get(); }
  TGLColor* NightColor() const { return colors_[4].get(); }
  TGLColor* DeepColor() const { return colors_[5].get(); }
  void SetSunZenithColor(const TGLColor* color) { SetSkyColor(0, color); }
  void SetSunDawnColor(const TGLColor* color) { SetSkyColor(1, color); }
  void SetHazeColor(const TGLColor* color) { SetSkyColor(2, color); }
  void SetSkyColor(const TGLColor* color) { SetSkyColor(3, color); }
  void SetNightColor(const TGLColor* color) { SetSkyColor(4, color); }
  void SetDeepColor(const TGLColor* color) { SetSkyColor(5, color); }
  // Azimuth divisions, 6 .. kMaxSlices; invalidates.
  int Slices() const { return slices_; }
  void SetSlices(int slices);
  // Elevation divisions, 1 .. kMaxStacks; invalidates.
  int Stacks() const { return stacks_; }
  void SetStacks(int stacks);
  TEarthSkydomeOptions ExtendedOptions() const { return extendedOptions_; }
  void SetExtendedOptions(TEarthSkydomeOptions options) { extendedOptions_ = options; }

  // Computed by UpdateSkyColors.
  const TVector4f& SunTint() const { return sunTint_; }
  const TVector4f& SkyTint() const { return skyTint_; }
  const TVector4f& HazeTint() const { return hazeTint_; }
  float HazeFalloff() const { return hazeFalloff_; }
  float SunFalloff() const { return sunFalloff_; }

  // Recomputes the tints and falloffs, fades or turns the stars as the options ask, invalidates.
  void UpdateSkyColors();
  // The sky's colour at zenith angle `theta` (radians) and sun distance 1 - cos(angle to the sun).
  TVector4f SkyColorAt(float theta, float sunDistance) const;

  void Loaded() override;
  // Sun, turbidity, the five sky colours, slices and stacks, then the dome's copy.
  void Assign(const TPersistent* source) override;
  // A watched colour changed: the sky colours follow.
  void PartChanged(TObject* part, TPartChange change) override;
  // The computed sky, then the bands and stars, at 0.95 of the far clipping distance.
  void EmitGeometry(TRenderContextInfo& rci) override;

private:
  void SetSkyColor(int index, const TGLColor* color);
  void DrawEarthSky();
  // Ring points at elevation e (degrees) with their sky colours.
  void SkyRingVertex(float elevation, int k) const;
  void DrawSkyStack(float low, float high);
  void DrawNadirFan(float elevation);

  float sunElevation_ = 75, turbidity_ = 15;
  std::unique_ptr<TGLColor> colors_[6];
  int slices_ = 48, stacks_ = 24;
  TEarthSkydomeOptions extendedOptions_ = 0;
  TVector4f sunTint_, skyTint_, hazeTint_;
  float hazeFalloff_ = 0, sunFalloff_ = 0;
  // Sine and cosine of each azimuth of the current drawing.
  std::vector<float> sinTable_, cosTable_;
  bool updating_ = false;
};

}  // namespace kv
