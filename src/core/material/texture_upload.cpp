// TGLTexture: building the GL texture — parameters, internal format and image upload.
#include <memory>

#include "core/gl/gl_binding.h"
#include "core/material/picture_store.h"
#include "core/material/texture.h"
#include "platform/assertion.h"
#include "platform/scope_exit.h"

namespace kv {

namespace {

// Brings the GL texture of a TGLTexture up to date and gives its name. EnsureUploaded first tries
// a texture shared through the picture store, and otherwise fills the texture's own handle_. Both
// ways run ApplyTexParameters and then UploadImage, which act on whatever texture is bound, so
// binding must come first. changes_ tells whether work is due, and FreeHandle sets it again so
// that the next call rebuilds.
GLint ClampMode() { return GLCaps.Version_1_2 || GLCaps.EXT_texture_edge_clamp ? GL_CLAMP_TO_EDGE : GL_CLAMP; }

// Whether the six faces of a cube map are square pictures of one size.
bool CubeFacesMatch(const TGLCubeMapImage& cube) {
  // Face 0 sets the size the others must have, and the loop visits it too because its own height
  // is still unchecked: 64x32 fails there. An empty face 0 is rejected first.
  int size = cube.Picture(0)->Width();
  if (size <= 0) return false;
  for (int face = 0; face < 6; ++face)
    if (cube.Picture(face)->Width() != size || cube.Picture(face)->Height() != size) return false;
  return true;
}

}  // namespace

unsigned TGLTexture::EnsureUploaded() {
  if (EnsureSharedUploaded()) return Handle();
  // Either kind of change redoes both parameters and pixels. The test must come before
  // BindAndApplyParams, which clears changes_.
  if (handle_.Handle() == 0 || changes_ != 0) {
    BindAndApplyParams();
    if (auto* cube = dynamic_cast<TGLCubeMapImage*>(image_.get())) {
      // The six face targets are consecutive GL values, so the loop can count through them.
      if (GLCaps.ARB_texture_cube_map && CubeFacesMatch(*cube))
        for (unsigned face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face)
          UploadImage(face);
    } else {
      UploadImage(image_->NativeTextureTarget());
    }
  }
  return handle_.Handle();
}

TTextureUpload TGLTexture::UploadSettings() const {
  // These settings decide which textures may share an upload. Scale and wrap alter the pixels only
  // for normal maps, so other formats get fixed values: two textures that differ only in
  // twHorizontal and twBoth still match. Of the minifying filter, only whether it needs mipmaps
  // counts.
  const bool normalMap = textureFormat_ == tfNormalMap;
  return {textureFormat_,   compression_,
          imageAlpha_,      imageBrightness_,
          imageGamma_,      normalMap ? normalMapScale_ : 0.0f,
          normalMap ? textureWrap_ : twBoth, minFilter_ != miNearest && minFilter_ != miLinear};
}

// What can change on an uploaded texture without sending its pixels again; compared with
// shared.Applied.
TTextureParameters TGLTexture::Parameters() const { return {textureWrap_, minFilter_, magFilter_, filteringQuality_}; }

bool TGLTexture::EnsureSharedUploaded() {
  // Looks for a shared texture anew when there is none yet, when this texture changed, or when the
  // shared name is gone.
  if (!shared_ || changes_ != 0 || shared_->Handle.Handle() == 0) {
    // A texture of its own that nothing changed since (a frame copied into it) stays its own.
    if (handle_.Handle() != 0 && changes_ == 0) return false;
    // The shared path binds and uploads GL_TEXTURE_2D only, so cube maps never take it.
    std::shared_ptr<const TGraphic> picture =
        image_->NativeTextureTarget() == GL_TEXTURE_2D ? image_->SharedPicture() : nullptr;
    if (!picture) return false;
    shared_ = image_->Pictures().Textures().Acquire(picture, UploadSettings());
    handle_.ReleaseHandle();
  }
  TSharedTexture& shared = *shared_;
  const TTextureParameters parameters = Parameters();
  if (shared.Handle.Handle() == 0) {
    // The first to draw it (or the first since its context went) uploads it for all.
    TScopeExit unshare([this] { shared_.reset(); });
    // If a step up to Dismiss throws, the guard drops shared_, and the next call acquires it
    // afresh.
    shared.Handle.AllocateHandle(false);
    KV_ASSERT_MSG(shared.Handle.Handle() != 0, "No texture name");
    GL->glBindTexture(GL_TEXTURE_2D, shared.Handle.Handle());
    ApplyTexParameters(GL_TEXTURE_2D);
    UploadImage(GL_TEXTURE_2D);
    // UploadImage left its results in this texture's members; they are copied to the shared record
    // for the textures that find it already uploaded.
    shared.Width = texWidth_, shared.Height = texHeight_, shared.RequiredMemorySize = requiredMemorySize_;
    shared.Applied = parameters;
    unshare.Dismiss();
  } else if (!(shared.Applied == parameters)) {
    // Parameters belong to the GL texture, not to its users. When a linear and a nearest texture
    // share one, each sets its own again here, without a new upload.
    GL->glBindTexture(GL_TEXTURE_2D, shared.Handle.Handle());
    ApplyTexParameters(GL_TEXTURE_2D);
    shared.Applied = parameters;
  }
  texWidth_ = shared.Width, texHeight_ = shared.Height, requiredMemorySize_ = shared.RequiredMemorySize;
  changes_ = 0;
  return true;
}

void TGLTexture::BindAndApplyParams() {
  // A texture uses either the shared upload or its own, so the share is given up first.
  shared_.reset();
  if (handle_.Handle() == 0) handle_.AllocateHandle(false);
  KV_ASSERT_MSG(handle_.Handle() != 0, "No texture name");
  unsigned target = image_->NativeTextureTarget();
  // Without cube map support nothing is bound, though the name is still allocated.
  if (target != GL_TEXTURE_CUBE_MAP || GLCaps.ARB_texture_cube_map) {
    GL->glBindTexture(target, handle_.Handle());
    ApplyTexParameters(target);
  }
  changes_ = 0;
}

void TGLTexture::ApplyTexParameters(unsigned target) {
  // The unpack settings are state of the whole context, so they are set again here in case other
  // code changed them.
  GL->glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  GL->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  GL->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  GL->glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  GL->glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  // Float textures clamp at the edges whatever textureWrap_ says, and use nearest filtering except
  // for 16-bit ones with ATI_texture_float.
  if (IsFloatFormat()) {
    GL->glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    GL->glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    bool filtered = GLCaps.ATI_texture_float && textureFormat_ == tfRGBAFloat16;
    GL->glTexParameteri(target, GL_TEXTURE_MIN_FILTER, filtered ? MinFilterToGLEnum(minFilter_) : GL_NEAREST);
    GL->glTexParameteri(target, GL_TEXTURE_MAG_FILTER, filtered ? MagFilterToGLEnum(magFilter_) : GL_NEAREST);
    return;
  }
  GLint clamp = ClampMode();
  // S is the horizontal axis and T the vertical one: twHorizontal repeats S and clamps T.
  bool repeatS = textureWrap_ == twBoth || textureWrap_ == twHorizontal;
  bool repeatT = textureWrap_ == twBoth || textureWrap_ == twVertical;
  GL->glTexParameteri(target, GL_TEXTURE_WRAP_S, repeatS ? GL_REPEAT : clamp);
  GL->glTexParameteri(target, GL_TEXTURE_WRAP_T, repeatT ? GL_REPEAT : clamp);
  GL->glTexParameteri(target, GL_TEXTURE_MIN_FILTER, MinFilterToGLEnum(minFilter_));
  GL->glTexParameteri(target, GL_TEXTURE_MAG_FILTER, MagFilterToGLEnum(magFilter_));
  if (GLCaps.EXT_texture_filter_anisotropic)
    GL->glTexParameteri(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, filteringQuality_ == tfAnisotropic ? 2 : 1);
}

int TGLTexture::OpenGLInternalFormat() const {
  TGLTextureFormat format = textureFormat_ == tfDefault ? DefaultTextureFormat() : textureFormat_;
  // Stays uncompressed without the extension, whatever compression_ asks for.
  TGLTextureCompression compression = tcNone;
  if (GLCaps.ARB_texture_compression)
    compression = compression_ == tcDefault ? DefaultTextureCompression() : compression_;
  bool isFloat = format == tfRGBAFloat16 || format == tfRGBAFloat32;
  // Float formats leave here, so compression doesn't apply to them and the tables below need no
  // entries for them.
  if (isFloat) {
    if (!GLCaps.ATI_texture_float) return format == tfRGBAFloat16 ? GL_FLOAT_RGBA16_NV : GL_FLOAT_RGBA32_NV;
    return format == tfRGBAFloat16 ? GL_RGBA_FLOAT16_ATI : GL_RGBA_FLOAT32_ATI;
  }
  // Both tables are indexed by the format's enum value, so a reordered or added format must be
  // matched in each.
  static const GLint kUncompressed[] = {GL_RGBA8, GL_RGB8, GL_RGBA8, GL_RGB5, GL_RGBA4, GL_ALPHA8,
                                        GL_LUMINANCE8, GL_LUMINANCE8_ALPHA8, GL_INTENSITY8, GL_RGB8};
  static const GLint kCompressed[] = {
      GL_COMPRESSED_RGBA_ARB, GL_COMPRESSED_RGB_ARB, GL_COMPRESSED_RGBA_ARB, GL_COMPRESSED_RGB_ARB,
      GL_COMPRESSED_RGBA_ARB, GL_COMPRESSED_ALPHA_ARB, GL_COMPRESSED_LUMINANCE_ARB,
      GL_COMPRESSED_LUMINANCE_ALPHA_ARB, GL_COMPRESSED_INTENSITY_ARB, GL_COMPRESSED_RGB_ARB};
  switch (compression) {
    case tcNone: return kUncompressed[format];
    // The hint has to be set before the upload that it influences.
    case tcStandard: GL->glHint(GL_TEXTURE_COMPRESSION_HINT_ARB, GL_DONT_CARE); break;
    case tcHighQuality: GL->glHint(GL_TEXTURE_COMPRESSION_HINT_ARB, GL_NICEST); break;
    case tcHighSpeed: GL->glHint(GL_TEXTURE_COMPRESSION_HINT_ARB, GL_FASTEST); break;
    default: KV_ASSERT_MSG(false, "Unknown texture compression");
  }
  return kCompressed[format];
}

void TGLTexture::UploadImage(unsigned target) {
  TGLBitmap32* bitmap = image_->ProduceBitmap32(target);
  if (!bitmap || bitmap->IsEmpty()) return;
  int internalFormat = OpenGLInternalFormat();
  // From here on the image's own bitmap is edited in place, and the order counts: alpha is derived
  // from the normal map, not from the heights.
  if (textureFormat_ == tfNormalMap)
    bitmap->HeightToNormalMap(normalMapScale_, textureWrap_ == twBoth || textureWrap_ == twHorizontal,
                              textureWrap_ == twBoth || textureWrap_ == twVertical);
  // Packs the first byte lowest: bytes 10, 20, 30 give 0x1E140A.
  auto colorKeyOf = [&](const uint8_t* pixel) { return uint32_t(pixel[0] | pixel[1] << 8 | pixel[2] << 16); };
  switch (imageAlpha_) {
    case tiaDefault: break;
    case tiaAlphaFromIntensity:
    case tiaLuminance: bitmap->AlphaFromIntensity(); break;
    case tiaSuperBlackTransparent: bitmap->AlphaFromTColorKey(0); break;
    case tiaLuminanceSqrt: bitmap->AlphaFromSqrtIntensity(); break;
    case tiaOpaque: bitmap->FillAlpha(255); break;
    case tiaInverseLuminance: bitmap->AlphaFromIntensity(), bitmap->InvertAlphaChannel(); break;
    case tiaInverseLuminanceSqrt: bitmap->AlphaFromSqrtIntensity(), bitmap->InvertAlphaChannel(); break;
    case tiaTopLeftPointColorTransparent:
    case tiaBottomRightPointColorTransparent:
      if (bitmap->Data()) {
        const uint8_t* row = bitmap->RowAddress(0);
        bitmap->AlphaFromColorKey(
            colorKeyOf(imageAlpha_ == tiaTopLeftPointColorTransparent ? row : row + (bitmap->Width() - 1) * 4));
      }
      break;
    default: KV_ASSERT_MSG(false, "Unknown image alpha");
  }
  // Runs after the alpha step, so that colour keys and intensities are taken from unadjusted
  // colours.
  if (imageBrightness_ != 1.0f) bitmap->ApplyBrightness(imageBrightness_);
  if (imageGamma_ != 1.0f) bitmap->ApplyGamma(imageGamma_);
  RaiseOnGLError();
  bitmap->UploadAsTextureSized(target, minFilter_, internalFormat, texWidth_, texHeight_);
  GLint memory = -1;
  if (GLCaps.ARB_texture_compression && GL->glGetTexLevelParameteriv) {
    // GL reports an error when this level is not compressed; the size then stays -1, meaning
    // unknown.
    GL->glGetTexLevelParameteriv(target, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE_ARB, &memory);
    if (GL->glGetError() != GL_NO_ERROR) memory = -1;
  }
  requiredMemorySize_ = memory;
  DrainGLErrors();
  // The bitmap now holds edited pixels. Dropping it makes the next upload start from the source,
  // where brightness or gamma would otherwise be applied twice.
  image_->DropBitmap32();
}

void TGLTexture::FreeHandle() {
  handle_.ReleaseHandle();
  // Gives up only this texture's hold on the shared upload.
  shared_.reset();
  changes_ = tcImage | tcParams;
  requiredMemorySize_ = -1;
}

}  // namespace kv
