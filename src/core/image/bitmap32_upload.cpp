// Uploading a TGLBitmap32 as an OpenGL texture.
#include <algorithm>
#include <vector>

#include "core/image/bitmap32.h"
#include "core/gl/gl_binding.h"
#include "core/image/texture_levels.h"
#include "platform/assertion.h"

namespace kv {

namespace {

// The final size is settled first, rounding up here (5 gives 8, while 0 and 1 give 1) and then
// capping at the driver's limit, so later steps share one width and height. Pixels are rescaled
// only if that size differs from the bitmap's own, then go up in one call or through
// UploadRGBAMipmaps.
int RoundUpToPowerOfTwo(int value) {
  int power = 1;
  while (power < value) power *= 2;
  return power;
}

}  // namespace

void TGLBitmap32::UploadAsTextureSized(unsigned target, TGLMinFilter minFilter, int internalFormat, int& width,
                                       int& height) {
  // On this path width and height keep whatever the caller had in them.
  if (dataSize_ == 0) return;
  width = width_, height = height_;
  if (!GLCaps.ARB_texture_non_power_of_two) {
    width = RoundUpToPowerOfTwo(width);
    height = RoundUpToPowerOfTwo(height);
  }
  GLint maxSize = 0;
  GL->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  if (maxSize > 0) width = std::min(width, int(maxSize)), height = std::min(height, int(maxSize));

  bool isFloat = IsFloatTextureFormat(internalFormat);
  const uint8_t* pixels = blank_ ? nullptr : data_.data();
  // Owns the resized pixels that the pointer above may be redirected to, so it must outlive the
  // upload calls.
  std::vector<uint8_t> scaled;
  if (!isFloat && pixels && (width != width_ || height != height_)) {
    scaled = ScaledRGBA(pixels, width_, height_, width, height);
    pixels = scaled.data();
  }
  if (isFloat) {
    KV_ASSERT_MSG(target == GL_TEXTURE_2D, "ATI Float-type texture must use GL_TEXTURE_2D");
    GL->glTexImage2D(target, 0, internalFormat, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    return;
  }
  bool mipmapped = minFilter != miNearest && minFilter != miLinear;
  if (mipmapped && GLCaps.SGIS_generate_mipmap && target == GL_TEXTURE_2D) {
    // Must be set before level 0 is uploaded below, since specifying that level is what triggers
    // the mipmap generation.
    GL->glTexParameteri(target, GL_GENERATE_MIPMAP_SGIS, 1);
  } else if (mipmapped && pixels) {
    UploadRGBAMipmaps(target, internalFormat, width, height, pixels);
    return;
  }
  // A blank bitmap has no pixels: the texture is allocated without data, at whatever size.
  GL->glTexImage2D(target, 0, internalFormat, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

}  // namespace kv
