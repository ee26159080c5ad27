// The screen post effect.
#include "world/post_effect.h"

#include <algorithm>
#include <cmath>

#include "core/gl/gl_binding.h"
#include "core/gl/render_context_info.h"
#include "core/gl/resolved_frame.h"
#include "core/gl/state_cache.h"
#include "platform/assertion.h"

namespace kv {

// Works on the frame by a round trip through main memory: DrawContent reads the viewport into
// buffer_, ApplyPreset sends it to one routine that edits it in place, and the result is drawn
// over the same pixels. Children are drawn after that, so the effect does not touch them. The
// noisy presets share randomState_, which runs on from frame to frame, so their pattern keeps
// changing.
KV_REGISTER_CLASS(TGLPostEffect, TGLBaseSceneObject)

namespace {
// Nearest integer, ties to even, of a channel value in 0..255: adding and taking off 1.5 x 2^23
// rounds in the default mode without a library call per channel (valid without -ffast-math).
inline uint8_t Nearest(float x) { return uint8_t(int((x + 12582912.0f) - 12582912.0f)); }

// A source pixel `offset` away from pixel i, kept inside the buffer.
inline size_t SourceIndex(size_t i, long offset, size_t count) {
  // Signed arithmetic lets an offset reach below 0 and be clamped there: i = 2 with offset -5
  // gives -3, then 0. The count must be at least 1.
  const long j = long(i) + offset;
  return size_t(std::clamp(j, 0L, long(count) - 1));
}
}  // namespace

TGLPostEffect::TGLPostEffect(TComponent* owner) : TGLBaseSceneObject(owner) {}

void TGLPostEffect::Assign(const TPersistent* source) {
  TGLBaseSceneObject::Assign(source);
  // The event handler, the pixel buffer and the random state stay as they are.
  if (auto* other = dynamic_cast<const TGLPostEffect*>(source)) preset_ = other->preset_;
}

// The state must never be 0, which these shifts would map to 0 for good; from a nonzero seed they
// cannot reach it.
uint32_t TGLPostEffect::Random(uint32_t n) {
  // xorshift32: fast and good enough for screen noise.
  randomState_ ^= randomState_ << 13;
  randomState_ ^= randomState_ >> 17;
  randomState_ ^= randomState_ << 5;
  // Scales by the high half of the product instead of a remainder: state 0x80000000 with n = 10
  // gives 5. The result stays below n.
  return uint32_t((uint64_t(randomState_) * n) >> 32);
}

void TGLPostEffect::MakeGray(TGLPostEffectBuffer& buffer) {
  for (TGLPostEffectColor& p : buffer) {
    // The weights add up to 1, so the sum stays within 0..255. Pure green 255 gives 150.45, stored
    // as 150.
    const uint8_t v = Nearest(0.3f * p.r + 0.59f * p.g + 0.11f * p.b);
    p.r = p.g = p.b = v;
  }
}

void TGLPostEffect::MakeNegative(TGLPostEffectBuffer& buffer) {
  for (TGLPostEffectColor& p : buffer) {
    p.r = uint8_t(255 - p.r);
    p.g = uint8_t(255 - p.g);
    p.b = uint8_t(255 - p.b);
  }
}

void TGLPostEffect::MakeDistort(TGLPostEffectBuffer& buffer) {
  const size_t n = buffer.size();
  for (size_t i = 0; i < n; ++i) {
    // Offsets run from -5 to 4 along the whole buffer, so near a row's end the source may lie in
    // the next row. Pixels before i have already been replaced.
    const TGLPostEffectColor& s = buffer[SourceIndex(i, long(Random(10)) - 5, n)];
    TGLPostEffectColor& p = buffer[i];
    p.r = s.r;
    p.g = s.g;
    p.b = s.b;
  }
}

void TGLPostEffect::MakeNoise(TGLPostEffectBuffer& buffer) {
  for (TGLPostEffectColor& p : buffer) {
    // The factor lies in 0.25..0.99, so noise only darkens; one factor for all three channels
    // roughly keeps the hue.
    const float f = float(Random(75)) / 100 + 0.25f;
    p.r = Nearest(p.r * f);
    p.g = Nearest(p.g * f);
    p.b = Nearest(p.b * f);
  }
}

void TGLPostEffect::MakeNightVision(TGLPostEffectBuffer& buffer) {
  const size_t n = buffer.size();
  for (size_t i = 0; i < n; ++i) {
    // The first ten pixels look only forward, by 0..9; the others look from -10 to 9.
    const long offset = i < 10 ? long(Random(10)) : long(Random(20)) - 10;
    const TGLPostEffectColor& s = buffer[SourceIndex(i, offset, n)];
    // The added 60 lifts black to a dim green of 15, 38, 7. White gives l = 315 and a green of
    // 191, so no channel overflows.
    const float l = 0.3f * s.r + 60 + 0.59f * s.g + 0.11f * s.b;
    TGLPostEffectColor& p = buffer[i];
    p.r = Nearest(0.25f * l);
    p.g = Nearest(0.6f * (l + 4));
    p.b = Nearest(0.11f * (l + 4));
  }
}

void TGLPostEffect::MakeBlur(TGLPostEffectBuffer& buffer, int width) {
  const long n = long(buffer.size()), s = 2L * width;
  // The bounds keep two rows below and above c inside the buffer. With width 4 and 20 pixels, s is
  // 8 and only pixels 8..11, the middle row, change; fewer than five rows change nothing.
  for (long c = s; c <= n - 1 - s; ++c) {
    TGLPostEffectColor& p = buffer[size_t(c)];
    const TGLPostEffectColor &a = buffer[size_t(c - 2)], &b = buffer[size_t(c + 2)],
                             &u = buffer[size_t(c - s)], &d = buffer[size_t(c + s)];
    // Working in place, a and u are already blurred when p is computed, while b and d are not.
    p.r = uint8_t((a.r + p.r + b.r + u.r + d.r) / 5);
    p.g = uint8_t((a.g + p.g + b.g + u.g + d.g) / 5);
    p.b = uint8_t((a.b + p.b + b.b + u.b + d.b) / 5);
  }
}

void TGLPostEffect::CustomEffect(TRenderContextInfo& rci, TGLPostEffectBuffer& buffer) {
  if (OnCustomEffect) OnCustomEffect(this, rci, buffer);
}

void TGLPostEffect::ApplyPreset(TGLPostEffectPreset preset, TRenderContextInfo& rci,
                                TGLPostEffectBuffer& buffer, int width) {
  switch (preset) {
    case pepNone: break;
    case pepGray: MakeGray(buffer); break;
    case pepNegative: MakeNegative(buffer); break;
    case pepDistort: MakeDistort(buffer); break;
    case pepNoise: MakeNoise(buffer); break;
    case pepNightVision: MakeNightVision(buffer); break;
    case pepBlur: MakeBlur(buffer, width); break;
    case pepCustom: CustomEffect(rci, buffer); break;
    default: KV_ASSERT_MSG(false, "Error: unknown type!");
  }
}

void TGLPostEffect::DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) {
  (void)drawSelf;
  const int w = rci.viewPortWidth, h = rci.viewPortHeight;
  if (!rci.ignoreMaterials && preset_ != pepNone && rci.drawState != dsPicking && w > 0 && h > 0) {
    const size_t pixels = size_t(w) * size_t(h);
    if (buffer_.size() != pixels) buffer_.resize(pixels);
    {
      // The inner scope ends the frame object right after the read, before anything is drawn back.
      const TResolvedFrame frame(0, 0, w, h);
      GL->glReadPixels(frame.X(), frame.Y(), w, h, GL_RGBA, GL_UNSIGNED_BYTE, buffer_.data());
    }
    ApplyPreset(preset_, rci, buffer_, w);
    // Back over the viewport from its lower-left corner, untouched by depth, texture or blending.
    TGLStateCache& states = *rci.glStates;
    // Saved before the states are forced off, so that PopAttrib brings them back; the current bit
    // covers the raster position set below.
    states.PushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    for (TGLState state : {stDepthTest, stTexture2D, stBlend, stFog, stAlphaTest, stLighting})
      states.ForceState(state, false);
    GL->glMatrixMode(GL_PROJECTION);
    GL->glPushMatrix();
    GL->glLoadIdentity();
    GL->glMatrixMode(GL_MODELVIEW);
    GL->glPushMatrix();
    GL->glLoadIdentity();
    // With both matrices at identity, (-1, -1) is the viewport's lower-left corner.
    GL->glRasterPos2f(-1, -1);
    GL->glDrawPixels(w, h, GL_RGBA, GL_UNSIGNED_BYTE, buffer_.data());
    GL->glPopMatrix();
    GL->glMatrixMode(GL_PROJECTION);
    GL->glPopMatrix();
    GL->glMatrixMode(GL_MODELVIEW);
    states.PopAttrib();
  }
  if (drawChildren) DrawChildren(0, ChildCount() - 1, rci);
}

}  // namespace kv
