// Vertex colours as the material of a mesh.
#include "mesh/vertex_color_material.h"

#include "core/gl/render_context_info.h"
#include "core/gl/state_cache.h"

namespace kv {

void PushMeshAttribs(TRenderContextInfo& rci, GLbitfield mask) {
  // PopMeshAttribs repeats this test, so rci.glStates must stay the same between a push and its
  // pop.
  if (rci.glStates) rci.glStates->PushAttrib(mask);
  else GL->glPushAttrib(mask);
}

void PopMeshAttribs(TRenderContextInfo& rci) {
  if (rci.glStates) rci.glStates->PopAttrib();
  else GL->glPopAttrib();
}

void UseVertexColorsAsMaterial(TRenderContextInfo& rci) {
  if (rci.glStates) rci.glStates->ForceState(stColorMaterial, true);
  else GL->glEnable(GL_COLOR_MATERIAL);
  GL->glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  // With colour material on, GL overwrites the material colours itself, behind the cache's back.
  if (rci.glStates) rci.glStates->RestoreDefaultMaterial();
}

}  // namespace kv
