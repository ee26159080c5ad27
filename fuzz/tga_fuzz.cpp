// Feeds arbitrary bytes to the TGA picture reader.
#include "core/image/tga_image.h"
#include "picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kv::FuzzPictureReader<kv::TTGAImage>(data, size);
}
