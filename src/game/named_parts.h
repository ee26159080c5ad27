// Named parts of the world and the window: components with an owner, scene objects with a parent.
#pragma once
#include "core/scene/base_scene_object.h"
#include "platform/component.h"

namespace kv {

// A component of class T owned by `owner`, with a name.
template <class T>
T* NamedComponent(TComponent* owner, const char* name) {
  T* component = new T(owner);
  component->SetName(name);
  return component;
}

// A child of `parent` of class T with a name.
template <class T>
T* NamedChild(TGLBaseSceneObject* parent, const char* name) {
  T* child = TGLBaseSceneObject::CreateAsChild<T>(parent);
  child->SetName(name);
  return child;
}

}  // namespace kv
