// OpenGL state cache.
#include "core/gl/state_cache.h"

#include <bit>
#include <cstring>

namespace kv {

namespace {

// Mirrors part of one context's OpenGL state so that calls which would only repeat the record can
// be left out. Setters compare a request with the record, store it and then call the driver, while
// the forcing and resetting ones send without comparing. PushAttrib stacks a copy of the record
// and PopAttrib merges back just the parts that its mask covers. Values that cannot occur stand
// for unknown, so that the next request is sent. This table and the group table below it are
// indexed by TGLState and must keep the order of that enum.
constexpr GLenum kStateConstants[kGLStateCount] = {
    GL_ALPHA_TEST, GL_AUTO_NORMAL, GL_BLEND, GL_COLOR_MATERIAL, GL_CULL_FACE, GL_DEPTH_TEST,
    GL_DITHER, GL_FOG, GL_LIGHTING, GL_LINE_SMOOTH, GL_LINE_STIPPLE, GL_LOGIC_OP,
    GL_NORMALIZE, GL_POINT_SMOOTH, GL_POLYGON_SMOOTH, GL_POLYGON_STIPPLE, GL_SCISSOR_TEST,
    GL_STENCIL_TEST, GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP_ARB,
    GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_3D, GL_POLYGON_OFFSET_FILL, GL_VERTEX_PROGRAM_ARB,
    GL_MAP1_VERTEX_3, GL_MAP1_COLOR_4, GL_LIGHT0, GL_LIGHT0 + 1, GL_LIGHT0 + 2, GL_LIGHT0 + 3,
    GL_LIGHT0 + 4, GL_LIGHT0 + 5, GL_LIGHT0 + 6, GL_LIGHT0 + 7};

// The attribute group that holds each state besides GL_ENABLE_BIT, as glPushAttrib saves them.
constexpr GLbitfield kStateGroups[kGLStateCount] = {
    GL_COLOR_BUFFER_BIT, GL_EVAL_BIT, GL_COLOR_BUFFER_BIT, GL_LIGHTING_BIT, GL_POLYGON_BIT,
    GL_DEPTH_BUFFER_BIT, GL_COLOR_BUFFER_BIT, GL_FOG_BIT, GL_LIGHTING_BIT, GL_LINE_BIT, GL_LINE_BIT,
    GL_COLOR_BUFFER_BIT, GL_TRANSFORM_BIT, GL_POINT_BIT, GL_POLYGON_BIT, GL_POLYGON_BIT,
    GL_SCISSOR_BIT, GL_STENCIL_BUFFER_BIT, GL_TEXTURE_BIT, GL_TEXTURE_BIT, GL_TEXTURE_BIT,
    GL_TEXTURE_BIT, GL_TEXTURE_BIT, GL_POLYGON_BIT, GL_ENABLE_BIT, GL_EVAL_BIT, GL_EVAL_BIT,
    GL_LIGHTING_BIT, GL_LIGHTING_BIT, GL_LIGHTING_BIT, GL_LIGHTING_BIT, GL_LIGHTING_BIT,
    GL_LIGHTING_BIT, GL_LIGHTING_BIT, GL_LIGHTING_BIT};

// Eight one bits moved up to stLight0, which is 27, so the set covers bits 27 to 34. That reaches
// past 32 bits, hence the widening to TGLStates before the shift.
constexpr TGLStates kLightStates = ((TGLStates(1) << kGLLightCount) - 1) << stLight0;

// The states a pop of `mask` brings back.
TGLStates StatesIn(GLbitfield mask) {
  TGLStates states = 0;
  // GL_ENABLE_BIT in the mask matches every state. GL_LIGHTING_BIT alone gives stColorMaterial,
  // stLighting and the eight lights.
  for (int state = 0; state < kGLStateCount; ++state)
    if (mask & (GL_ENABLE_BIT | kStateGroups[state])) states |= StateBit(TGLState(state));
  return states;
}

// Comparisons are on bit patterns, so that -0 and NaN count as changes like any other value.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
// Leaves w out: fixed-function lighting takes the resulting alpha from the diffuse colour, so a
// changed alpha in the other colours is not worth a call.
bool SameRGB(const TVector4f& a, const TVector4f& b) {
  return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}
bool SameRGBA(const TVector4f& a, const TVector4f& b) { return SameRGB(a, b) && SameBits(a.w, b.w); }

void SendColor(GLenum face, GLenum name, const TVector4f& color) {
  // The driver reads four floats from this address, so x, y, z and w must lie next to each other
  // in TVector4f.
  GL->glMaterialfv(face, name, &color.x);
}

}  // namespace

GLenum GLStateConstant(TGLState state) { return kStateConstants[state]; }

TGLState TextureTargetState(GLenum target) {
  switch (target) {
    case GL_TEXTURE_1D: return stTexture1D;
    case GL_TEXTURE_3D: return stTexture3D;
    case GL_TEXTURE_RECTANGLE_ARB: return stTextureRect;
    case GL_TEXTURE_CUBE_MAP_ARB: return stTextureCubeMap;
    default: return stTexture2D;
  }
}

TGLStateCache::TGLStateCache() = default;

void TGLStateCache::EnableCached(TGLState state) {
  // Bit and driver change together; a state enabled directly, without the cache, would be enabled
  // once more here, which does no harm.
  const TGLStates bit = StateBit(state);
  if (states_ & bit) return;
  states_ |= bit;
  GL->glEnable(kStateConstants[state]);
}

void TGLStateCache::DisableCached(TGLState state) {
  const TGLStates bit = StateBit(state);
  if (!(states_ & bit)) return;
  states_ &= ~bit;
  GL->glDisable(kStateConstants[state]);
}

void TGLStateCache::ForceState(TGLState state, bool enabled) {
  if (enabled) {
    states_ |= StateBit(state);
    GL->glEnable(kStateConstants[state]);
  } else {
    states_ &= ~StateBit(state);
    GL->glDisable(kStateConstants[state]);
  }
}

void TGLStateCache::PushAttrib(GLbitfield mask) {
  GL->glPushAttrib(mask);
  // The whole record is kept whatever the mask says; PopAttrib uses the stored mask to pick what
  // to take back.
  pushed_.push_back({mask, states_, frontMode_, backMode_, frontFaceCCW_});
}

void TGLStateCache::PopAttrib() {
  GL->glPopAttrib();
  // Without a recorded push the driver has still been asked to pop, but the record stays as it is.
  if (pushed_.empty()) return;
  const TPushedAttribs& saved = pushed_.back();
  const TGLStates restored = StatesIn(saved.mask);
  // Mesa leaves the light enables as they are on a pop of GL_ENABLE_BIT without GL_LIGHTING_BIT:
  // those the cache changed since the push are sent again.
  const TGLStates missed = (saved.mask & GL_LIGHTING_BIT) ? 0 : kLightStates & restored;
  // Walks the differing lights from the lowest bit, clearing one per round. If light 2 was enabled
  // since the push, bit 29 differs, the saved set lacks it and GL_LIGHT0 + 2 is disabled.
  for (TGLStates changed = (states_ ^ saved.states) & missed; changed; changed &= changed - 1) {
    const int state = std::countr_zero(changed);
    if (saved.states & StateBit(TGLState(state)))
      GL->glEnable(kStateConstants[state]);
    else
      GL->glDisable(kStateConstants[state]);
  }
  // Must follow the loop above, which needs the states from before the pop. States outside the
  // mask keep their present value, the others return to the saved one.
  states_ = (states_ & ~restored) | (saved.states & restored);
  if (saved.mask & GL_LIGHTING_BIT) ForgetMaterialColors();
  // Polygon modes and winding belong to the polygon group only; GL_ENABLE_BIT brings back the
  // culling enable but not these.
  if (saved.mask & GL_POLYGON_BIT) {
    frontMode_ = saved.frontMode;
    backMode_ = saved.backMode;
    frontFaceCCW_ = saved.frontFaceCCW;
  }
  if (saved.mask & GL_TEXTURE_BIT) ForgetBoundTextures();
  // Last, because `saved` refers to this element.
  pushed_.pop_back();
}

// Both faces together are skipped only when each already has the mode; if one differs, the single
// call sets both. Other face values are ignored.
void TGLStateCache::ApplyPolygonMode(GLenum face, GLenum mode) {
  switch (face) {
    case GL_FRONT:
      if (frontMode_ == mode) return;
      frontMode_ = mode;
      break;
    case GL_BACK:
      if (backMode_ == mode) return;
      backMode_ = mode;
      break;
    case GL_FRONT_AND_BACK:
      if (frontMode_ == mode && backMode_ == mode) return;
      frontMode_ = backMode_ = mode;
      break;
    default:
      return;
  }
  GL->glPolygonMode(face, mode);
}

// Zero is none of the polygon modes, so the next ApplyPolygonMode differs from it and is sent.
void TGLStateCache::ForgetPolygonModes() { frontMode_ = backMode_ = 0; }

// Gives null for anything but a single face, GL_FRONT_AND_BACK included, and the callers then send
// nothing.
TGLStateCache::TMaterialCache* TGLStateCache::FaceCache(GLenum face) {
  if (face == GL_FRONT) return &materials_[0];
  if (face == GL_BACK) return &materials_[1];
  return nullptr;
}

void TGLStateCache::ApplyMaterialColors(GLenum face, const TVector4f& emission,
                                        const TVector4f& ambient, const TVector4f& diffuse,
                                        const TVector4f& specular, int shininess) {
  TMaterialCache* cache = FaceCache(face);
  if (!cache) return;
  if (cache->shininess != shininess) {
    cache->shininess = shininess;
    GL->glMateriali(face, GL_SHININESS, shininess);
  }
  if (!SameRGB(cache->emission, emission)) {
    cache->emission = emission;
    SendColor(face, GL_EMISSION, emission);
  }
  if (!SameRGB(cache->ambient, ambient)) {
    cache->ambient = ambient;
    SendColor(face, GL_AMBIENT, ambient);
  }
  if (!SameRGBA(cache->diffuse, diffuse)) {
    cache->diffuse = diffuse;
    SendColor(face, GL_DIFFUSE, diffuse);
  }
  if (!SameRGB(cache->specular, specular)) {
    cache->specular = specular;
    SendColor(face, GL_SPECULAR, specular);
  }
}

void TGLStateCache::ApplyMaterialAlpha(GLenum face, float alpha) {
  TMaterialCache* cache = FaceCache(face);
  if (!cache || SameBits(cache->diffuse.w, alpha)) return;
  // Red, green and blue come from the cache, so the face's diffuse colour has to have gone through
  // ApplyMaterialColors first.
  cache->diffuse.w = alpha;
  SendColor(face, GL_DIFFUSE, cache->diffuse);
}

void TGLStateCache::RestoreDefaultMaterial() {
  SendColor(GL_FRONT_AND_BACK, GL_AMBIENT, {0.2f, 0.2f, 0.2f, 1});
  SendColor(GL_FRONT_AND_BACK, GL_DIFFUSE, {0.8f, 0.8f, 0.8f, 1});
  SendColor(GL_FRONT_AND_BACK, GL_SPECULAR, {0, 0, 0, 1});
  SendColor(GL_FRONT_AND_BACK, GL_EMISSION, {0, 0, 0, 1});
  GL->glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, 0);
  ForgetMaterialColors();
  // Has to come after ForgetMaterialColors, which sets the shininess to -1. The 0 just sent is
  // thus known, while the colours stay unknown.
  for (TMaterialCache& cache : materials_) cache.shininess = 0;
}

void TGLStateCache::ForgetMaterialColors() {
  // A pattern no real colour has and a shininess out of range, so that the next ones are all sent.
  const float pattern = std::bit_cast<float>(0x7F7F7F7Fu);  // every byte 127
  const TVector4f unknown{pattern, pattern, pattern, pattern};
  for (TMaterialCache& cache : materials_) {
    cache.emission = cache.ambient = cache.diffuse = cache.specular = unknown;
    cache.shininess = -1;
  }
}

void TGLStateCache::BindTextureCached(int slot, GLenum target, GLuint name) {
  // Slots are 64 bits wide so that -1 for unknown differs from every 32-bit texture name, 0
  // included.
  if (textureSlots_[slot] == int64_t(name)) return;
  textureSlots_[slot] = name;
  GL->glBindTexture(target, name);
}

void TGLStateCache::ForgetBoundTextures() {
  for (int64_t& slot : textureSlots_) slot = -1;
}

void TGLStateCache::SetTextureMatrix(const TMatrix& matrix) {
  textureMatrixIsIdentity_ = false;
  GL->glMatrixMode(GL_TEXTURE);
  GL->glLoadMatrixf(matrix.Data());
  // The matrix mode is left at GL_MODELVIEW, whatever it was before; a caller working on another
  // matrix must select it again.
  GL->glMatrixMode(GL_MODELVIEW);
}

void TGLStateCache::ResetTextureMatrix() {
  if (textureMatrixIsIdentity_) return;
  GL->glMatrixMode(GL_TEXTURE);
  GL->glLoadIdentity();
  GL->glMatrixMode(GL_MODELVIEW);
  textureMatrixIsIdentity_ = true;
}

void TGLStateCache::FlipFrontFace() {
  // The new winding is derived from the record, so a direct glFrontFace call would make the next
  // flip start from the wrong side.
  frontFaceCCW_ = !frontFaceCCW_;
  GL->glFrontFace(frontFaceCCW_ ? GL_CCW : GL_CW);
}

void TGLStateCache::ResetFrontFace() {
  GL->glFrontFace(GL_CCW);
  frontFaceCCW_ = true;
}

void TGLStateCache::ResetAll() {
  // Modes and textures are merely marked unknown, without a GL call; the material and the winding
  // are sent.
  ForgetPolygonModes();
  RestoreDefaultMaterial();
  ForgetBoundTextures();
  ResetFrontFace();
}

}  // namespace kv
