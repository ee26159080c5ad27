// Feeds arbitrary bytes to a free form as a B3D file.
#include "model_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kv::FuzzModelReader(data, size, "fuzz.b3d");
}
