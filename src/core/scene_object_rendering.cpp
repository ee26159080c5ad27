// Drawing of scene nodes: the display list that caches a node's geometry, the per-object render
// step (culling, matrix, picking name, axes, effects, content) and the drawing of children.
#include "core/base_scene_object.h"
#include "core/gl_context_handles.h"

namespace kv {

bool TGLBaseSceneObject::HasValidDisplayList() const {
  return listHandle_ && listHandle_->Handle() != 0 && !(changes_ & ocStructure);
}

void TGLBaseSceneObject::FreeDisplayList() {
  if (listHandle_) listHandle_->ReleaseHandle();
}

void TGLBaseSceneObject::DestroyHandles() {
  for (TGLBaseSceneObject* child : children_) child->DestroyHandles();
  FreeDisplayList();
}

}  // namespace kv
