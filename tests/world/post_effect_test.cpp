// The post effect's presets over small buffers.
#include <gtest/gtest.h>

#include "core/gl/render_context_info.h"
#include "platform/assertion.h"
#include "world/post_effect.h"

namespace kv {
namespace {

// Applies the presets to small pixel buffers in memory and checks what comes back. Each test makes
// its own effect and a default render context; ApplyPreset changes the buffer in place and takes
// the row width last. Presets with exact results are compared through the operator here, the noise
// by its bounds.
bool operator==(const TGLPostEffectColor& a, const TGLPostEffectColor& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

TEST(PostEffectPresets, ColourPresetsFollowTheirFormulas) {
  TGLPostEffect effect;
  TRenderContextInfo rci;
  // The alpha of 7 comes back unchanged from the three colour presets. pepNegative takes each
  // colour from 255, so 10 becomes 245.
  struct Case {
    TGLPostEffectPreset preset;
    TGLPostEffectColor in, out;
  } cases[] = {
      {pepGray, {200, 100, 0, 7}, {119, 119, 119, 7}},
      {pepNegative, {10, 20, 30, 7}, {245, 235, 225, 7}},
      {pepNightVision, {0, 0, 0, 7}, {15, 38, 7, 7}},
      {pepNone, {1, 2, 3, 4}, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    TGLPostEffectBuffer buffer(1, c.in);
    effect.ApplyPreset(c.preset, rci, buffer, 1);
    EXPECT_TRUE(buffer[0] == c.out) << int(c.preset);
  }
  TGLPostEffectBuffer buffer(1);
  EXPECT_THROW(effect.ApplyPreset(TGLPostEffectPreset(99), rci, buffer, 1), EAssertionFailed);
}

TEST(PostEffectPresets, NoiseOnlyDarkensAndBlurKeepsTheBorderRows) {
  TGLPostEffect effect;
  TRenderContextInfo rci;
  TGLPostEffectBuffer noisy(1000, TGLPostEffectColor{200, 200, 200, 255});
  effect.ApplyPreset(pepNoise, rci, noisy, 100);
  for (const auto& p : noisy) {
    ASSERT_GE(p.r, 50);  // factor 0.25 .. 0.99
    ASSERT_LE(p.r, 198);
  }

  const int w = 4, h = 6;
  TGLPostEffectBuffer image(w * h);
  for (int i = 0; i < w * h; ++i) image[size_t(i)] = {uint8_t(i * 10), 0, 0, 0};
  TGLPostEffectBuffer blurred = image;
  effect.ApplyPreset(pepBlur, rci, blurred, w);
  // Two rows at each end, pixels 0 to 7 and 16 to 23, keep their values. The sum for pixel 8 shows
  // the reach: pixels 6, 8, 10, 0 and 16, two steps along the buffer and two rows up and down.
  // Pixel 6 already belongs to the row above.
  for (int i = 0; i < 2 * w; ++i) {
    EXPECT_TRUE(blurred[size_t(i)] == image[size_t(i)]);
    EXPECT_TRUE(blurred[size_t(w * h - 1 - i)] == image[size_t(w * h - 1 - i)]);
  }
  // Pixel 8: (60 + 80 + 100 + 0 + 160) div 5.
  EXPECT_EQ(blurred[8].r, 80);
}

TEST(PostEffectPresets, ShiftingPresetsReadOnlyInsideTheBuffer) {
  // Near the ends these presets reach up to ten pixels away: a buffer smaller than that must not
  // be read outside (the sanitizer build checks every access).
  TGLPostEffect effect;
  TRenderContextInfo rci;
  for (TGLPostEffectPreset preset : {pepDistort, pepNightVision}) {
    for (int round = 0; round < 50; ++round) {
      TGLPostEffectBuffer buffer(3, TGLPostEffectColor{10, 20, 30, 40});
      effect.ApplyPreset(preset, rci, buffer, 3);
      // Each pixel starts with alpha 40, so this holds whichever pixel of the buffer a shifted
      // read lands on.
      EXPECT_EQ(buffer[0].a, 40);
    }
  }
}

TEST(PostEffectPresets, CustomPresetHandsTheBufferToTheEvent) {
  TGLPostEffect effect;
  TRenderContextInfo rci;
  // The buffer comes by reference, so the write shows in the caller's buffer.
  effect.OnCustomEffect = [](TObject*, TRenderContextInfo&, TGLPostEffectBuffer& buffer) {
    buffer[0].g = 77;
  };
  TGLPostEffectBuffer buffer(2);
  effect.ApplyPreset(pepCustom, rci, buffer, 2);
  EXPECT_EQ(buffer[0].g, 77);
}

}  // namespace
}  // namespace kv
