// The lightmap materials model readers make: their texture settings checked, their bitmap taken.
#pragma once
#include <gtest/gtest.h>

#include "core/image/graphics.h"
#include "core/material/material_library.h"
#include "core/material/texture.h"
#include "core/material/texture_image.h"

namespace kv::test {

// The bitmap a lightmap material shows, after checking that its texture is linear, unwrapped RGB
// (an empty bitmap when it shows no picture).
inline TBitmap LightmapMaterialBitmap(TGLLibMaterial& material) {
  TGLTexture* texture = material.Material()->Texture();
  EXPECT_EQ(texture->MinFilter(), miLinear);
  EXPECT_EQ(texture->TextureWrap(), twNone);
  EXPECT_EQ(texture->TextureFormat(), tfRGB);
  TBitmap bitmap;
  auto* image = dynamic_cast<TGLPictureImage*>(texture->Image());
  EXPECT_NE(image, nullptr);
  if (image) image->Picture()->Graphic()->DrawTo(bitmap);
  return bitmap;
}

}  // namespace kv::test
