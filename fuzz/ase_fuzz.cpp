// Feeds arbitrary bytes to a free form as an ASE scene (without material library).
#include "model_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kv::FuzzModelReader(data, size, "fuzz.ase");
}
