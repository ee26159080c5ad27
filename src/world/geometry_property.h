// The common setter of world objects' geometric properties.
#pragma once
#include "core/scene/base_scene_object.h"

namespace kv {

// Stores `value` and invalidates the object's geometry, only when the value differs.
template <class T>
void StoreAndInvalidate(TGLBaseSceneObject& object, T& field, T value) {
  if (field == value) return;
  field = value;
  object.InvalidateGeometry();
}

}  // namespace kv
