// A scene object that counts how often its geometry is invalidated, for tests of owned parts.
#pragma once
#include "core/scene/base_scene_object.h"

namespace kv {

class TRecordingOwner : public TGLBaseSceneObject {
public:
  void StructureChanged() override {
    ++invalidations;
    TGLBaseSceneObject::StructureChanged();
  }
  int invalidations = 0;
};

}  // namespace kv
