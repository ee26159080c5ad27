// Feeds arbitrary bytes to an actor as a GLM mesh; from the first "2LGA" on (when there is one)
// the bytes are appended as its GLA animation, whose frames the actor then poses. Binary files
// hold zero bytes everywhere, so the animation is found by its tag instead.
#include "model_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const size_t split = bytes.find("2LGA");
  kv::TGLActor actor;
  if (!kv::LoadOrRefuse(actor, bytes.substr(0, split), "fuzz.glm", false)) return 0;
  if (split != std::string_view::npos) kv::LoadOrRefuse(actor, bytes.substr(split), "fuzz.gla", true);
  kv::CheckAcceptedMesh(actor);
  kv::TSkeleton& skeleton = actor.Skeleton();
  for (int f = 0; f < std::min(skeleton.Frames().Count(), 16); ++f) {
    skeleton.SetCurrentFrame(*skeleton.Frames().FrameAt(f));
    skeleton.DeformMeshes(true);
  }
  return 0;
}
