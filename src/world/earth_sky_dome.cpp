// The Earth sky dome.
#include "world/earth_sky_dome.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/gl/gl_binding.h"
#include "core/gl/state_cache.h"
#include "platform/scope_exit.h"

namespace kv {

// Computes a daylight sky from the sun's elevation and the turbidity, and draws it as rings of
// coloured vertices on a unit sphere with +z as the zenith. Changes to the inputs lead to
// UpdateSkyColors, which derives the tints and falloffs once; SkyColorAt then blends them for each
// vertex. DrawEarthSky must fill the azimuth tables before it draws a stack, because the ring
// vertices index into them.
KV_REGISTER_CLASS(TGLEarthSkyDome, TGLSkyDome)

namespace {

constexpr float kPi = float(std::numbers::pi);

TVector4f Mix(const TVector4f& a, const TVector4f& b, float f) { return VectorInterpolate(a, b, f); }

}  // namespace

TGLEarthSkyDome::TGLEarthSkyDome(TComponent* owner) : TGLSkyDome(owner) {
  const TVector4f initial[6] = {{1, 1, 1, 1},          {1, 0.5f, 0, 0},       {0.9f, 0.95f, 1, 0},
                                {0.45f, 0.6f, 0.9f, 0}, {0, 0, 0, 0},          {0, 0.2f, 0.4f, 0}};
  // All six must exist before UpdateSkyColors reads them below.
  for (int i = 0; i < 6; ++i) colors_[i] = std::make_unique<TGLColor>(this, initial[i]);
  Bands()->Clear();
  UpdateSkyColors();
}

TGLEarthSkyDome::~TGLEarthSkyDome() = default;

void TGLEarthSkyDome::SetSunElevation(float elevation) {
  elevation = std::clamp(elevation, -90.0f, 90.0f);
  // Compared after clamping, so writing 100 when the sun is already at 90 changes nothing.
  if (elevation == sunElevation_) return;
  sunElevation_ = elevation;
  UpdateSkyColors();
}

void TGLEarthSkyDome::SetTurbidity(float turbidity) {
  // The upper limit keeps 121 - turbidity at 1 or more, so the square root in UpdateSkyColors
  // stays real and both falloffs stay negative.
  turbidity_ = std::clamp(turbidity, 1.0f, 120.0f);
  UpdateSkyColors();
}

void TGLEarthSkyDome::SetSkyColor(int index, const TGLColor* color) {
  colors_[index]->SetInitialColor(color->Color());
  UpdateSkyColors();
}

void TGLEarthSkyDome::SetSlices(int slices) {
  slices_ = std::clamp(slices, 6, kMaxSlices);
  InvalidateGeometry();
}

void TGLEarthSkyDome::SetStacks(int stacks) {
  stacks_ = std::clamp(stacks, 1, kMaxStacks);
  InvalidateGeometry();
}

void TGLEarthSkyDome::PartChanged(TObject* part, TPartChange change) {
  // Index 5 is left out because no tint depends on it; DrawNadirFan reads it directly.
  for (int i = 0; i < 5; ++i)
    if (part == colors_[i].get()) UpdateSkyColors();
  TGLSkyDome::PartChanged(part, change);
}

void TGLEarthSkyDome::UpdateSkyColors() {
  if (updating_) return;  // the stars' recolouring below must not come back here
  TRestoreOnExit guard(updating_, true);
  const float ts = (90 - sunElevation_) * cPIdiv180;
  const TVector4f &zenith = colors_[0]->Color(), &dawn = colors_[1]->Color(), &haze = colors_[2]->Color(),
                  &sky = colors_[3]->Color(), &night = colors_[4]->Color();
  // The exponent is -6 times the sun's elevation in radians: the dawn share is 1 at the horizon
  // and about 0.0004 at 75 degrees.
  sunTint_ = Mix(zenith, dawn, std::exp((kPi / 2 - ts) * -6));
  // The night share is about 0.001 with the sun at 75 degrees and 0.27 with it on the horizon.
  const float g = std::pow(1 - std::cos(ts - 0.5f), 2.0f);
  hazeTint_ = Mix(haze, night, g);
  skyTint_ = Mix(sky, night, g);
  hazeFalloff_ = -2 * std::sqrt(121 - turbidity_);
  sunFalloff_ = -(121 - turbidity_);
  if (extendedOptions_ & esoFadeStarsWithSun) {
    // Stars keep full brightness until the sun rises, then fade fast: at 10 degrees q is about
    // 0.27, a grey of 70 in each channel.
    const float q = sunElevation_ > 0 ? std::pow(1 - sunElevation_ / 90, 11.0f) : 1;
    const uint32_t v = uint32_t(std::nearbyint(q * 255));
    for (int i = 0; i < Stars()->Count(); ++i) Stars()->Star(i)->Color = v | (v << 8) | (v << 16);
  }
  // Exact comparison works because SetSunElevation clamps to these very values.
  if ((extendedOptions_ & esoRotateOnTwelveHours) && (sunElevation_ == 90 || sunElevation_ == -90)) {
    Roll(180);
    for (int i = 0; i < Stars()->Count(); ++i) Stars()->Star(i)->RA += 180;
  }
  InvalidateGeometry();
}

TVector4f TGLEarthSkyDome::SkyColorAt(float theta, float sunDistance) const {
  const float el = kPi / 2 - theta;
  // Haze is full at the horizon and thins upwards. At turbidity 15 the falloff is about -20.6,
  // leaving about 0.13 of it at 0.1 radians.
  TVector4f color = Mix(skyTint_, hazeTint_, std::clamp(std::exp(hazeFalloff_ * el), 0.0f, 1.0f));
  // The factor 1.1 with the clamp gives a small area of pure sun tint around the sun instead of a
  // single point.
  return Mix(color, sunTint_, std::clamp(std::exp(sunFalloff_ * sunDistance * (el + 1)) * 1.1f, 0.0f, 1.0f));
}

void TGLEarthSkyDome::Loaded() {
  TGLSkyDome::Loaded();
  UpdateSkyColors();
}

void TGLEarthSkyDome::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLEarthSkyDome*>(source)) {
    sunElevation_ = other->sunElevation_;
    turbidity_ = other->turbidity_;
    for (int i = 0; i < 5; ++i) colors_[i]->SetInitialColor(other->colors_[i]->Color());
    slices_ = other->slices_;
    stacks_ = other->stacks_;
  }
  TGLSkyDome::Assign(source);
  // The fields above are copied without their setters, so the tints are recomputed here.
  UpdateSkyColors();
}

void TGLEarthSkyDome::EmitGeometry(TRenderContextInfo& rci) {
  BeginDomeDrawing(rci, 0.95f);
  rci.glStates->ForceState(stAlphaTest, false);
  DrawEarthSky();
  Bands()->DrawBands();
  Stars()->DrawStars(*rci.glStates, Options() & sdoTwinkle);
  EndDomeDrawing(rci);
}

void TGLEarthSkyDome::SkyRingVertex(float elevation, int k) const {
  const float e = elevation * cPIdiv180, ts = (90 - sunElevation_) * cPIdiv180;
  const TAffineVector3f p{std::cos(e) * cosTable_[size_t(k)], std::cos(e) * sinTable_[size_t(k)], std::sin(e)};
  // Dot product of two unit vectors, the cosine of the angle to the sun; 1 - toSun runs from 0 at
  // the sun to 2 opposite it.
  const float toSun = p.x * std::sin(ts) + p.z * std::cos(ts);
  const TVector4f color = SkyColorAt(kPi / 2 - e, 1 - toSun);
  GL->glColor4fv(&color.x);
  GL->glVertex3f(p.x, p.y, p.z);
}

void TGLEarthSkyDome::DrawEarthSky() {
  // Azimuths from -pi to pi, densest towards the sun's azimuth (the x axis).
  const int h = slices_ / 2, n = 2 * h + 1;
  sinTable_.assign(size_t(n), 0);
  cosTable_.assign(size_t(n), 0);
  cosTable_[size_t(h)] = 1;
  for (int j = 1; j <= h; ++j) {
    // With h = 24 the first step is about 0.2 degrees and the last about 46.
    const float phi = (1 - std::sqrt(std::cos(float(j) / float(h) * kPi / 2))) * kPi;
    sinTable_[size_t(h + j)] = std::sin(phi);
    cosTable_[size_t(h + j)] = std::cos(phi);
    sinTable_[size_t(h - j)] = -std::sin(phi);
    cosTable_[size_t(h - j)] = std::cos(phi);
  }
  // Must follow the loop: at j = h the cosine can round to just below zero, whose root is not a
  // number. Exact and equal ends also close the ring at the seam.
  sinTable_[0] = sinTable_[size_t(n - 1)] = 0;
  cosTable_[0] = cosTable_[size_t(n - 1)] = -1;

  // Stacks crowd around the sun's elevation.
  const float c = sunElevation_ / 90;
  const int m = stacks_ / 2;
  float previous = 0;
  for (int i = 0; i < stacks_; ++i) {
    float f;
    if (c > 0) {
      // With 24 stacks and the sun at 75 degrees, f climbs in shrinking steps to 0.833 at i = 12,
      // then in growing ones to 1 at i = 23.
      if (i < m) f = c - c * std::pow(float(m - i) / float(m), 2.0f);
      // Two or three stacks leave no room above the middle one: it reaches the zenith.
      else if (m - 1 <= 0) f = 1;
      else f = c + std::pow(float(i - m) / float(m - 1), 2.0f) * (1 - c);
    } else {
      f = float(i + 1) / float(stacks_);
    }
    // Maps 0 .. 1 to 1 .. 90 degrees; a high of 90 makes DrawSkyStack close the dome.
    DrawSkyStack(1 + 89 * previous, 1 + 89 * f);
    previous = f;
  }
  DrawNadirFan(1);
}

void TGLEarthSkyDome::DrawSkyStack(float low, float high) {
  const int n = int(sinTable_.size());
  // At 90 degrees the upper ring would shrink to a point, so the last stack is a fan around the
  // zenith, whose angle to the sun is ts.
  if (high != 90) {
    GL->glBegin(GL_TRIANGLE_STRIP);
    for (int k = 0; k < n; ++k) {
      SkyRingVertex(low, k);
      SkyRingVertex(high, k);
    }
  } else {
    GL->glBegin(GL_TRIANGLE_FAN);
    const float ts = (90 - sunElevation_) * cPIdiv180;
    const TVector4f zenith = SkyColorAt(0, 1 - std::cos(ts));
    GL->glColor4fv(&zenith.x);
    GL->glVertex3f(0, 0, 1);
    for (int k = 0; k < n; ++k) SkyRingVertex(low, k);
  }
  GL->glEnd();
}

void TGLEarthSkyDome::DrawNadirFan(float elevation) {
  GL->glBegin(GL_TRIANGLE_FAN);
  GL->glColor4fv(colors_[5]->ColorAddress());
  GL->glVertex3f(0, 0, -1);
  // Called with the lowest sky ring's elevation, so the two share their edge and leave no gap.
  for (int k = 0; k < int(sinTable_.size()); ++k) SkyRingVertex(elevation, k);
  GL->glEnd();
}

}  // namespace kv
