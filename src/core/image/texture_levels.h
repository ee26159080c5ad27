// RGBA pictures resampled and uploaded as a texture's mipmap levels, through the GL table. GLU's
// image functions are not used: they call the driver directly, outside the table, and read the
// pixel-store state of whatever context is current (with none, as under the call recorder, they
// read garbage and run off the picture).
#pragma once
#include <cstdint>
#include <vector>

namespace kv {

// The picture of width x height RGBA pixels at newWidth x newHeight: each new pixel averages the
// old pixels it covers when shrinking, and blends the nearest ones when growing.
std::vector<uint8_t> ScaledRGBA(const uint8_t* pixels, int width, int height, int newWidth, int newHeight);

// Uploads the picture as level 0 of `target` and every smaller level down to 1 x 1 (each half the
// one before it, rounded down, at least 1).
void UploadRGBAMipmaps(unsigned target, int internalFormat, int width, int height, const uint8_t* pixels);

}  // namespace kv
