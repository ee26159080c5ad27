// The screen routines post shaders draw with: a texture holding a copy of the viewport, refreshed
// from the frame, and a quad over the whole viewport.
#pragma once
#include "core/gl/gl_binding.h"

namespace kv {

class TGLStateCache;

// Binds `name` to `target`, clamped and linearly filtered, holding a new RGBA8 copy of the
// width x height viewport.
void InitScreenTexture(GLuint name, int width, int height, GLenum target);
// Copies the viewport into the texture bound to `target` (level 0, offset 0).
void CopyScreenToTexture(int width, int height, GLenum target);
// One textured quad over the viewport (vertices -1..1 for a post shader's vertex stage), drawn
// with depth test and writes off under reset matrices, which are restored afterwards.
void DrawScreenQuad(TGLStateCache& states, int width, int height);

}  // namespace kv
