// What the GL state cache holds against what the current context holds.
#pragma once
#include <string>

#include "core/gl/gl_binding.h"
#include "core/gl/state_cache.h"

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

}  // namespace kv
