// TGLTexture: turns a texture image into an OpenGL texture and binds it while something is drawn.
// Property changes only set the pending-change flags; the GL texture is rebuilt at its next use.
#pragma once
#include <memory>
#include <string>

#include "core/persist/coordinates.h"
#include "core/gl/gl_context_handles.h"
#include "core/material/gl_color.h"
#include "core/material/shared_texture.h"
#include "core/material/texture_image.h"
#include "core/image/texture_types.h"

namespace kv {

struct TRenderContextInfo;
class TGLLibMaterial;
class TGLMaterialLibrary;

// The pending changes of a texture.
enum TGLTextureChange : unsigned { tcImage = 1, tcParams = 2 };

// GL constants of the enumerations above.
int TextureModeToGLEnum(TGLTextureMode mode);
int MinFilterToGLEnum(TGLMinFilter filter);
int MagFilterToGLEnum(TGLMagFilter filter);
unsigned TextureTargetToGLEnum(TGLTextureTarget target);
// Fails the assertion "Error: unknown type!" for other constants (and would answer ttTexture2d).
TGLTextureTarget GLEnumToTextureTarget(unsigned target);

// The formats used for tfDefault and tcDefault (tfRGBA and tcNone).
TGLTextureFormat DefaultTextureFormat();
TGLTextureCompression DefaultTextureCompression();

class TGLTexture : public TGLUpdateAbleObject {
  KV_CLASS(TGLTexture)
public:
  using TOwnerClass = TPersistent;

  // Disabled, a TGLPersistentImage, both changes pending.
  explicit TGLTexture(TPersistent* owner);
  ~TGLTexture() override;

  // From another texture: every setting and the image; from a graphic or picture: the image's
  // picture; from nullptr: disabled with a new persistent image. Both changes are then pending.
  void Assign(const TPersistent* source) override;
  void AssignObject(const TObject* source);
  // Makes `graphic` the picture image's picture, taking it over (no copy); both changes are then
  // pending, with one change notice. Raises EConvertError when the image is no picture image.
  void TakeGraphic(std::unique_ptr<TGraphic> graphic);

  TGLTextureImage* Image() const { return image_.get(); }
  // nullptr gives a new persistent image; an image of another class replaces the current one.
  void SetImage(const TGLTextureImage* image);
  std::string ImageClassName() const { return image_->ClassName(); }
  // Makes a new image of the registered class of that name.
  void SetImageClassName(const std::string& name);

  TGLTextureMode TextureMode() const { return textureMode_; }
  void SetTextureMode(TGLTextureMode mode) { SetParam(textureMode_, mode); }
  TGLTextureWrap TextureWrap() const { return textureWrap_; }
  void SetTextureWrap(TGLTextureWrap wrap) { SetParam(textureWrap_, wrap); }
  TGLTextureFormat TextureFormat() const { return textureFormat_; }
  void SetTextureFormat(TGLTextureFormat format) { SetParam(textureFormat_, format); }
  TGLMinFilter MinFilter() const { return minFilter_; }
  void SetMinFilter(TGLMinFilter filter) { SetParam(minFilter_, filter); }
  TGLMagFilter MagFilter() const { return magFilter_; }
  void SetMagFilter(TGLMagFilter filter) { SetParam(magFilter_, filter); }
  TGLTextureCompression Compression() const { return compression_; }
  void SetCompression(TGLTextureCompression compression) { SetParam(compression_, compression); }
  TGLTextureFilteringQuality FilteringQuality() const { return filteringQuality_; }
  void SetFilteringQuality(TGLTextureFilteringQuality quality) { SetParam(filteringQuality_, quality); }

  TGLTextureImageAlpha ImageAlpha() const { return imageAlpha_; }
  void SetImageAlpha(TGLTextureImageAlpha alpha) { SetImageSetting(imageAlpha_, alpha); }
  float ImageBrightness() const { return imageBrightness_; }
  void SetImageBrightness(float brightness) { SetImageSetting(imageBrightness_, brightness); }
  float ImageGamma() const { return imageGamma_; }
  void SetImageGamma(float gamma) { SetImageSetting(imageGamma_, gamma); }
  float NormalMapScale() const { return normalMapScale_; }
  // Re-uploads only while the format is tfNormalMap.
  void SetNormalMapScale(float scale);

  bool Disabled() const { return disabled_; }
  // Tells an owning material (directly or through a texture-ex item) that the mapping changed;
  // only a texture without owner signals.
  void SetDisabled(bool disabled);
  void SetActive(bool active) { SetDisabled(!active); }
  // Enabled, mipmapped (linear filters) and modulating, as every texture material starts; tells no
  // one (it is for a texture just made).
  void StartAsTextureMaterial();
  bool IsActive() const { return !disabled_; }
  bool Enabled() const { return !disabled_; }

  TGLTextureMappingMode MappingMode() const { return mappingMode_; }
  // A switch to or from tmmUser tells an owning material; any other switch signals.
  void SetMappingMode(TGLTextureMappingMode mode);
  // Texture-coordinate generation planes for S and T, (1, 0, 0, 0) until set.
  TGLCoordinates* MappingSCoordinates();
  TGLCoordinates* MappingTCoordinates();

  TGLColor* EnvColor() const { return &envColor_; }
  void SetEnvColor(const TGLColor* color);

  // The image resolver (its material's); without one, file names resolve through the file library.
  TOptionalHandler<void(TGLTextureImage* image, std::string& fileName)> OnTextureNeeded;
  void ResolveImageFileName(TGLTextureImage* image, std::string& fileName);
  // The library whose texture folders, content paths and decoded pictures the image's files go
  // through, handed down by the owning material; nullptr: the process's folder resolver and store.
  TGLMaterialLibrary* FileLibrary() const { return fileLibrary_; }
  void SetFileLibrary(TGLMaterialLibrary* library) { fileLibrary_ = library; }

  // Builds the GL texture when it has no name or a change is pending (parameters and image both);
  // answers the GL name. A 2D picture a store shares is drawn from the GL texture every texture
  // showing it with the same upload settings shares, uploaded by the first; its parameters are
  // set again when the last bind left others. Needs a current context.
  unsigned EnsureUploaded();
  // Binds a GL texture of its own (it stops sharing one) to the image's target and sends the
  // parameters; clears the pending changes.
  void BindAndApplyParams();
  virtual void ApplyTexParameters(unsigned target);
  // Produces the image's bitmap for the target, applies alpha, brightness, gamma and normal-map
  // settings, uploads it and drops the bitmap.
  virtual void UploadImage(unsigned target);
  // The internal format for TextureFormat and Compression under the driver's capabilities.
  int OpenGLInternalFormat() const;
  // Releases the GL name (or lets go of the shared texture); everything is rebuilt at the next use.
  void FreeHandle();
  // Whether it has a GL name of its own (not a shared texture's).
  bool HasHandle() const { return handle_.Handle() != 0; }
  // The GL name it draws: the shared texture's, else its own; 0 when none.
  unsigned Handle() const { return shared_ ? shared_->Handle.Handle() : handle_.Handle(); }
  // Whether it draws a GL texture shared with other textures of the same picture.
  bool SharesTexture() const { return shared_ != nullptr; }

  // Binds the texture for drawing on the main unit (or turns texturing off when disabled), with its
  // environment and coordinate generation; FinishRender undoes it.
  void PrepareRender(TRenderContextInfo& rci);
  void FinishRender(TRenderContextInfo& rci);
  // The same on texture unit n (1 is the main unit), with the library material's texture matrix.
  void PrepareRenderOnUnit(int unit, TRenderContextInfo& rci, const TGLLibMaterial* libMaterial);
  void FinishRenderOnUnit(int unit, TRenderContextInfo& rci, const TGLLibMaterial* libMaterial);
  void PrepareRenderSecondUnit(TRenderContextInfo& rci, const TGLLibMaterial* libMaterial) {
    PrepareRenderOnUnit(2, rci, libMaterial);
  }
  void FinishRenderSecondUnit(TRenderContextInfo& rci, const TGLLibMaterial* libMaterial) {
    FinishRenderOnUnit(2, rci, libMaterial);
  }

  unsigned Changes() const { return changes_; }
  void MarkImageChanged();
  void MarkParamsChanged();
  bool IsFloatFormat() const { return textureFormat_ == tfRGBAFloat16 || textureFormat_ == tfRGBAFloat32; }
  // Size of the last upload and the GPU memory it takes (-1 when unknown).
  int TexWidth() const { return texWidth_; }
  int TexHeight() const { return texHeight_; }
  int RequiredMemorySize() const { return requiredMemorySize_; }

protected:
  template <class T>
  void SetParam(T& field, T value) {
    if (field == value) return;
    field = value;
    MarkParamsChanged();
  }
  template <class T>
  void SetImageSetting(T& field, T value) {
    if (field == value) return;
    field = value;
    MarkImageChanged();
  }
  void ReplaceImage(std::unique_ptr<TGLTextureImage> image);
  // EnsureUploaded for a shared picture: false (nothing done) when the image shows none.
  bool EnsureSharedUploaded();
  TTextureUpload UploadSettings() const;
  TTextureParameters Parameters() const;
  void SetupCoordinateGeneration(TRenderContextInfo& rci);
  void ApplyEnvironment(TRenderContextInfo& rci);
  void NotifyOwnerOfMapping();

  TGLTextureMode textureMode_ = tmDecal;
  TGLTextureWrap textureWrap_ = twBoth;
  TGLTextureFormat textureFormat_ = tfDefault;
  TGLMinFilter minFilter_ = miLinearMipmapLinear;
  TGLMagFilter magFilter_ = maLinear;
  bool disabled_ = true;
  unsigned changes_ = tcImage | tcParams;
  std::unique_ptr<TGLTextureImage> image_;
  TGLMaterialLibrary* fileLibrary_ = nullptr;
  TGLTextureImageAlpha imageAlpha_ = tiaDefault;
  float imageBrightness_ = 1.0f, imageGamma_ = 1.0f;
  TGLTextureMappingMode mappingMode_ = tmmUser;
  // Held in place, as the colour below: every texture has them for its whole life. Mutable because
  // the const accessors hand them out to be changed.
  mutable TGLTextureHandle handle_;
  std::shared_ptr<TSharedTexture> shared_;  // the GL texture it shares in place of its own
  int texWidth_ = 0, texHeight_ = 0;
  TGLTextureCompression compression_ = tcDefault;
  int requiredMemorySize_ = -1;
  TGLTextureFilteringQuality filteringQuality_ = tfIsotropic;
  std::unique_ptr<TGLCoordinates> mappingS_, mappingT_;
  mutable TGLColor envColor_;
  float normalMapScale_ = 0.125f;
};

}  // namespace kv
