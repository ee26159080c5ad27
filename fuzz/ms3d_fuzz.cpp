// Feeds arbitrary bytes to an actor as an MS3D file (a zero byte is ordinary data here).
#include "model_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kv::FuzzActorModelReader(data, size, "fuzz.ms3d", "") + kv::FuzzModelReader(data, size, "fuzz.ms3d");
}
