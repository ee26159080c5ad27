// Scene objects that carry the class names of game object classes and a common block, for tests
// of the handlers that dispatch on those names. They are not registered as classes.
#pragma once
#include "core/scene/base_scene_object.h"
#include "game/class_name_text.h"
#include "game/game_object.h"
#include "game/object_scripts.h"

namespace kv::test {

class TTestGameObjectBase : public TGLBaseSceneObject, public IScriptedGameObject {
public:
  using TGLBaseSceneObject::TGLBaseSceneObject;
  TGameObjectKind GameObjectKind() const override { return 0; }
  TObjectScripts& Scripts() override { return Block; }
  void InstallLoopHandler(std::shared_ptr<const TGameObjectContext>) override {}
  TGameObjectBlock Block;
};

// A test object whose ClassName is `KindName`.
template <TClassNameText KindName>
class TTestGameObject : public TTestGameObjectBase {
public:
  using TTestGameObjectBase::TTestGameObjectBase;
  static const TClassInfo* StaticClass() {
    static const TClassInfo info{KindName.Text, TGLBaseSceneObject::StaticClass(), nullptr};
    return &info;
  }
  const TClassInfo* ClassType() const override { return StaticClass(); }
};

}  // namespace kv::test
