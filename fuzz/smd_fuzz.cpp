// Feeds arbitrary bytes to an actor as an SMD model file and, after a zero byte, an animation file.
#include "model_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kv::FuzzActorModelReader(data, size, "fuzz.smd", "fuzz-anim.smd");
}
