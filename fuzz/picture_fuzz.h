// The body shared by the picture-reader fuzz targets: decode the bytes with one picture class;
// a refusal must be one of our own errors, anything else is a finding.
#pragma once
#include <cstdint>
#include <string>

#include "platform/streams.h"

namespace kv {

template <class Picture>
int FuzzPictureReader(const uint8_t* data, size_t size) {
  TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
  Picture picture;
  try {
    picture.LoadFromStream(stream);
  } catch (const Exception&) {
  }
  return 0;
}

}  // namespace kv
