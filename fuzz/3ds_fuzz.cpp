// Feeds arbitrary bytes to a free form as a 3DS file (chunk tree, records, key-framer, conversion).
#include "model_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kv::FuzzModelReader(data, size, "fuzz.3ds");
}
