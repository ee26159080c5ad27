// Feeds arbitrary bytes to a free form as an STL file (binary or text by its content).
#include "model_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kv::FuzzModelReader(data, size, "fuzz.stl");
}
