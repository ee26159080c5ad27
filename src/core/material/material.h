// TGLMaterial: what a drawable object applies before drawing — face colours, culling, blending,
// fog and lighting switches and its textures — either its own or, linked by name, those of a
// library material.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/material/face_properties.h"
#include "core/material/texture.h"
#include "core/material/texture_ex.h"

namespace kv {

class TGLLibMaterial;
class TGLMaterialLibrary;
class TGLStateCache;

enum TBlendingMode { bmOpaque, bmTransparency, bmAdditive, bmAlphaTest50, bmAlphaTest100, bmModulate };
enum TMaterialOption : uint8_t { moIgnoreFog = 1, moNoLighting = 2 };
using TMaterialOptions = uint8_t;  // a set of TMaterialOption bits
enum TFaceCulling { fcBufferDefault, fcCull, fcNoCull };

class TGLMaterial : public TGLUpdateAbleObject {
  KV_CLASS(TGLMaterial)
public:
  using TOwnerClass = TPersistent;

  explicit TGLMaterial(TPersistent* owner);
  // Leaves the library material it links to.
  ~TGLMaterial() override;

  TGLFaceProperties* FrontProperties() const { return &front_; }
  void SetFrontProperties(const TGLFaceProperties* properties) { front_.Assign(properties); }
  // Made on first access.
  TGLFaceProperties* BackProperties();
  bool HasBackProperties() const { return back_ != nullptr; }
  void SetBackProperties(const TGLFaceProperties* properties) { BackProperties()->Assign(properties); }

  TBlendingMode BlendingMode() const { return blendingMode_; }
  void SetBlendingMode(TBlendingMode mode);
  TMaterialOptions MaterialOptions() const { return materialOptions_; }
  void SetMaterialOptions(TMaterialOptions options);
  TFaceCulling FaceCulling() const { return faceCulling_; }
  void SetFaceCulling(TFaceCulling culling);

  // Made on first access (disabled until enabled, unless marked by StartTextureAsTextureMaterial).
  TGLTexture* Texture();
  // True once the texture is made or marked to start as a texture material's.
  bool HasTexture() const { return texture_ != nullptr || textureMaterialPending_; }
  // The texture when it is made already, else nullptr; makes nothing.
  TGLTexture* TextureIfMade() const { return texture_.get(); }
  // nullptr frees the texture; otherwise copies the given texture.
  void SetTexture(const TGLTexture* texture);
  // The texture starts as a texture material's (TGLTexture::StartAsTextureMaterial): at once when
  // it is made, else when it is first asked for, so that a material that names no picture (a
  // model's, one per material it declares) holds no texture until it is used.
  void StartTextureAsTextureMaterial();
  // Made on first access.
  TGLTextureEx* TextureEx();
  bool HasTextureEx() const { return textureEx_ != nullptr; }
  void SetTextureEx(const TGLTextureEx* textureEx);

  TGLMaterialLibrary* MaterialLibrary() const { return materialLibrary_; }
  // Stores the library, then links LibMaterialName again.
  void SetMaterialLibrary(TGLMaterialLibrary* library);
  const std::string& LibMaterialName() const { return libMaterialName_; }
  // Links to the library material of that name; a chain of 16 links fails the assertion
  // "Error: Cyclic material reference detected!" and changes nothing.
  void SetLibMaterialName(const std::string& name);
  // The library material the name resolved to, nullptr when none.
  TGLLibMaterial* CurrentLibMaterial() const { return currentLibMaterial_; }

  // From another material: every setting, the link and the further textures; then signals.
  void Assign(const TPersistent* source) override;
  // A texture's or the linked library material's mapping changed: TextureMappingChanged; any
  // other change of a part is a change of the material.
  void PartChanged(TObject* part, TPartChange change) override;
  // Texture coordinates changed: tells the owner (TPartChange::Mapping), so a scene object
  // rebuilds its geometry and a library material tells its users.
  void TextureMappingChanged();
  // The resolver the material's texture gets when made; without one, the texture resolves through
  // its file library.
  TOptionalHandler<void(TGLTextureImage* image, std::string& fileName)> OnTextureNeeded;
  // The library whose texture folders, content paths and decoded pictures its texture's files go
  // through (a library material hands down its library); nullptr for none.
  TGLMaterialLibrary* FileLibrary() const { return fileLibrary_; }
  void SetFileLibrary(TGLMaterialLibrary* library);
  // Drops the link without touching the library material (which is dying).
  void ForgetLibrary();
  // True for transparency, additive and modulate blending (of the linked material when linked).
  bool NeedsBlending() const;
  // The linked material's texture, else the own one (made on demand).
  TGLTexture* EffectiveTexture();
  void RecomputeTextureExMatrices();
  void FreeTextureHandle();
  void UploadTextureIfEnabled();

  // Applies the material (or the linked library material) before drawing; FinishRender undoes it
  // and answers true while another pass is wanted.
  void PrepareRender(TRenderContextInfo& rci);
  bool FinishRender(TRenderContextInfo& rci);

private:
  void ApplyBlending(TGLStateCache& states);
  void MakeTexture();
  // The texture for drawing: made now when only marked, nullptr when there is none.
  TGLTexture* TextureForUse() { return HasTexture() ? Texture() : nullptr; }

  // The front face is always there and held inline; the back face is made when first asked for.
  mutable TGLFaceProperties front_;
  std::unique_ptr<TGLFaceProperties> back_;
  TBlendingMode blendingMode_ = bmOpaque;
  std::unique_ptr<TGLTexture> texture_;
  std::unique_ptr<TGLTextureEx> textureEx_;
  TGLMaterialLibrary* materialLibrary_ = nullptr;
  TGLMaterialLibrary* fileLibrary_ = nullptr;
  std::string libMaterialName_;
  TMaterialOptions materialOptions_ = 0;
  bool textureMaterialPending_ = false;  // no texture yet; when made, it starts as a texture material's
  TFaceCulling faceCulling_ = fcBufferDefault;
  TGLLibMaterial* currentLibMaterial_ = nullptr;
};

}  // namespace kv
