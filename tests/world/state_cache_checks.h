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

}  // namespace kv
