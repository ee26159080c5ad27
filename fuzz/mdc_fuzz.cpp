// Feeds arbitrary bytes to an actor and to a free form as an MDC file.
#include "model_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kv::FuzzActorModelReader(data, size, "fuzz.mdc", "") + kv::FuzzModelReader(data, size, "fuzz.mdc");
}
