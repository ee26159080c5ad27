// Feeds arbitrary bytes to the JPEG picture reader.
#include "core/image/jpeg_image.h"
#include "picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kv::FuzzPictureReader<kv::TJPEGImage>(data, size);
}
