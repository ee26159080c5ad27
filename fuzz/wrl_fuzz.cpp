// Feeds arbitrary bytes to a free form as a VRML 1.0 world (without material library).
#include "model_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kv::FuzzModelReader(data, size, "fuzz.wrl");
}
