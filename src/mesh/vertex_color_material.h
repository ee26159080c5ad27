// Vertex colours as the material of a mesh, inside an attribute push that the context's state cache
// follows: material and culling calls made through the cache while the push lasts stay true after the
// pop.
#pragma once
#include "core/gl/gl_binding.h"

namespace kv {

struct TRenderContextInfo;

// glPushAttrib / glPopAttrib through the context's state cache, directly when it has none.
void PushMeshAttribs(TRenderContextInfo& rci, GLbitfield mask);
void PopMeshAttribs(TRenderContextInfo& rci);
// Vertex colours become the ambient and diffuse colours of both faces: GL_COLOR_MATERIAL is enabled
// (sent even when cached, for display lists) and the cached material colours count as changed. Call
// inside a push of GL_ENABLE_BIT.
void UseVertexColorsAsMaterial(TRenderContextInfo& rci);

}  // namespace kv
