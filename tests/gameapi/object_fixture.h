// The fixture of the object function tests: animated, MD3 and plain objects with a small model.
// Include after gameapi/game_functions.h or gameapi/window_functions.h: the fixture stands on
// whichever GameFunctions the program's tests use.
#pragma once
#include <algorithm>
#include <string>
#include <type_traits>

#include "game/game_classes.h"
#include "platform/streams.h"
#include "support/md2_test_writer.h"

namespace kv {

// Frames stand, walk (two frames) and run of a small MD2 model.
inline std::string WalkerModel() { return test::WriteMD2({"stand01", "walk01", "walk02", "run01"}); }

inline void LoadWalker(TGLActor& actor) {
  TMemoryStream stream{WalkerModel()};
  actor.LoadModelStream("walker.md2", stream);
}

// Beside Box1 and Other: the animated object "Walker" and the cube "Crate" below Scene, the MD3
// object "Robot" with legs and torso actors, and the player's actor, all with the walker model.
class ObjectFunctions : public GameFunctions {
protected:
  ObjectFunctions() : GameFunctions(TGameAt::TestFolder) {
    walker_ = Named<TGameAnimObject>("Walker");
    crate_ = Named<TGameCube>("Crate");
    robot_ = Named<TGameMD3Object>("Robot");
    robot_->LegsActor = TGLBaseSceneObject::CreateAsChild<TGLActor>(robot_);
    robot_->TorsoActor = TGLBaseSceneObject::CreateAsChild<TGLActor>(robot_);
    for (TGLActor* actor : {robot_->LegsActor, robot_->TorsoActor}) actor->SetContentPaths(&Session().Paths());
    for (TGLActor* actor : {(TGLActor*)walker_, robot_->LegsActor, robot_->TorsoActor, Parts().MainActor})
      LoadWalker(*actor);
  }
  template <class T>
  T* Named(const char* name) {
    T* object = TGLBaseSceneObject::CreateAsChild<T>(Parts().Scene);
    object->SetName(name);
    // As the map loader gives its models the game folder's resolver.
    if constexpr (std::is_base_of_v<TGLBaseMesh, T>) object->SetContentPaths(&Session().Paths());
    return object;
  }
  // The Boxes() lines since the last call.
  std::string NewBoxes() {
    const std::string all = Boxes();
    std::string fresh = all.substr(std::min(seenBoxes_, all.size()));
    seenBoxes_ = all.size();
    return fresh;
  }

  TGameAnimObject* walker_ = nullptr;
  TGameCube* crate_ = nullptr;
  TGameMD3Object* robot_ = nullptr;
  size_t seenBoxes_ = 0;
};

}  // namespace kv
