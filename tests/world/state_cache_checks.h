// What the GL state cache holds against what the current context holds, and textures bound behind
// its back.
#pragma once
#include <cstdint>
#include <string>

#include "core/gl/gl_binding.h"
#include "core/gl/state_cache.h"
#include "support/offscreen_scene.h"
#include "support/rgb_colours.h"

namespace kv {

// The states whose cached bit differs from glIsEnabled, by constant; empty when the cache is true.
inline std::string CacheMismatches(const TGLStateCache& states) {
  std::string found;
  for (int state = 0; state < kGLStateCount; ++state) {
    const bool cached = states.Enabled(TGLState(state));
    if (cached != (GL->glIsEnabled(GLStateConstant(TGLState(state))) == GL_TRUE))
      found += std::to_string(GLStateConstant(TGLState(state))) + (cached ? " cached on; " : " cached off; ");
  }
  return found;
}

// The 2D texture bound on texture `unit` against the cache's record of that unit, as "unit U: cached
// C, bound B; ", or empty when they agree or the cache holds the unit unknown (it binds again then).
// Unit 0 is active afterwards.
inline std::string TextureSlotMismatch(const TGLStateCache& states, int unit) {
  GLint bound = 0;
  GL->glActiveTextureARB(GL_TEXTURE0_ARB + unit);
  GL->glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  GL->glActiveTextureARB(GL_TEXTURE0_ARB);
  if (states.BoundTexture(unit) < 0 || states.BoundTexture(unit) == bound) return "";
  return "unit " + std::to_string(unit) + ": cached " + std::to_string(states.BoundTexture(unit)) + ", bound " +
         std::to_string(bound) + "; ";
}

// A 1 x 1 texture of one colour, bound on the active unit behind the state cache's back.
inline GLuint SolidTexture(const Rgb3& colour) {
  const uint8_t texel[4] = {uint8_t(colour[0]), uint8_t(colour[1]), uint8_t(colour[2]), 255};
  GLuint name = 0;
  GL->glGenTextures(1, &name);
  GL->glBindTexture(GL_TEXTURE_2D, name);
  GL->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  GL->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  return name;
}

// Draws a white unit quad with `shown` bound on unit 0 through the cache, as a material draws, then
// deletes both textures and lets the cache forget its bindings.
inline void DrawQuadThroughCacheAndDelete(TGLStateCache& states, GLuint shown, GLuint other) {
  states.EnableCached(stTexture2D);
  states.BindTextureCached(0, GL_TEXTURE_2D, shown);
  GL->glColor3f(1, 1, 1);
  EmitUnitQuad();
  states.DisableCached(stTexture2D);
  const GLuint names[] = {shown, other};
  GL->glDeleteTextures(2, names);
  states.ForgetBoundTextures();
}

}  // namespace kv
