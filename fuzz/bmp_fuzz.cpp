// Feeds arbitrary bytes to the BMP picture reader.
#include "core/image/graphics.h"
#include "picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kv::FuzzPictureReader<kv::TBitmap>(data, size);
}
