// TSharedTextures: the GL textures made from shared pictures. Textures whose image is one decoded
// picture (as a picture store hands out) and that upload it the same way draw one GL texture:
// 32 materials naming one picture cost one upload. Each holds it while it draws it; the last one
// to let go frees it. What a texture object keeps of the settings a bind may change (wrap,
// filters) is set again by the texture that binds it with other ones.
#pragma once
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/gl/gl_context_handles.h"
#include "core/image/graphics.h"
#include "core/image/texture_types.h"

namespace kv {

// What decides the pixels of an uploaded picture, besides the picture itself.
struct TTextureUpload {
  TGLTextureFormat Format = tfDefault;
  TGLTextureCompression Compression = tcDefault;
  TGLTextureImageAlpha Alpha = tiaDefault;
  float Brightness = 1, Gamma = 1;
  // A normal map is made from the picture with this scale and these repeats; other formats: 0.
  float NormalMapScale = 0;
  TGLTextureWrap NormalMapWrap = twBoth;
  bool Mipmapped = false;
  bool operator==(const TTextureUpload&) const = default;
};

// The texture-object parameters a bind sets (ApplyTexParameters).
struct TTextureParameters {
  TGLTextureWrap Wrap = twBoth;
  TGLMinFilter MinFilter = miNearest;
  TGLMagFilter MagFilter = maNearest;
  TGLTextureFilteringQuality Quality = tfIsotropic;
  bool operator==(const TTextureParameters&) const = default;
};

// One GL texture of a picture, held by the textures that draw it.
struct TSharedTexture {
  TGLTextureHandle Handle;  // no name until uploaded, or again once its context went
  int Width = 0, Height = 0, RequiredMemorySize = -1;  // of the upload
  TTextureParameters Applied;  // what the texture object holds now
};

class TSharedTextures {
public:
  // The texture of `picture` uploaded as `upload` while any texture holds it, else a new one
  // without a name (the caller uploads it).
  std::shared_ptr<TSharedTexture> Acquire(const std::shared_ptr<const TGraphic>& picture, const TTextureUpload& upload);
  // Textures held now.
  int Count();

private:
  struct TEntry {
    std::weak_ptr<const TGraphic> Picture;
    TTextureUpload Upload;
    std::weak_ptr<TSharedTexture> Texture;
  };
  // Forgets the entries no texture holds any more, and those of pictures gone, once the table
  // has doubled since the last sweep.
  void Prune();

  std::unordered_map<const TGraphic*, std::vector<TEntry>> entries_;
  size_t entryCount_ = 0, sweepAt_ = 64;
};

}  // namespace kv
