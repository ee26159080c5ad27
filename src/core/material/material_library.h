// TGLMaterialLibrary: a component holding named library materials, the folders their textures
// are searched in, and their stream form.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/material/lib_material.h"
#include "core/material/picture_store.h"

namespace kv {

class TContentPathResolver;

class TGLMaterialLibrary : public TGLCadenceAbleComponent {
  KV_CLASS(TGLMaterialLibrary)
public:
  explicit TGLMaterialLibrary(TComponent* owner = nullptr);
  // Fails the assertion "Unbalanced material application" while a material is applied.
  ~TGLMaterialLibrary() override;
  void Loaded() override;

  TGLLibMaterials* Materials() const { return materials_.get(); }
  void SetMaterials(const TGLLibMaterials* materials) { materials_->Assign(materials); }
  const std::string& TexturePaths() const { return texturePaths_; }
  // Splits at ";", trims each piece, drops empty ones and ends each with "\".
  void SetTexturePaths(const std::string& paths);
  const std::vector<std::string>& TexturePathList() const { return texturePathList_; }
  // Where the texture files its materials name are found: the resolver the library's owner gave,
  // which outlives the library, else the process's folder resolver.
  const TContentPathResolver& ContentPaths() const;
  void SetContentPaths(const TContentPathResolver* resolver) { contentPaths_ = resolver; }
  // Called first when a texture file name is resolved; may change the name.
  std::function<void(TObject* sender, std::string& fileName)> OnTextureNeeded;
  // Resolves a texture file name of one of its materials: OnTextureNeeded, then the texture
  // folders (the first holding the file); drive and rooted names are not searched there.
  void ResolveTextureFileName(std::string& fileName);
  // The pictures its materials' textures decoded, shared by file: its own unless it was handed
  // another library's, as a game hands its main library's to every library of a map's objects.
  TPictureStore& Pictures() const { return *pictures_; }
  const std::shared_ptr<TPictureStore>& SharedPictures() const { return pictures_; }
  void SetPictures(std::shared_ptr<TPictureStore> pictures) { pictures_ = std::move(pictures); }

  // The material of that name; nullptr for none or a null library.
  static TGLLibMaterial* FindMaterial(const TGLMaterialLibrary* library, const std::string& name);
  TGLLibMaterial* FindMaterial(const std::string& name) const { return FindMaterial(this, name); }
  // The texture of the named material; ETexture for a null library or a missing material, nullptr
  // for an empty name.
  static TGLTexture* TextureOfMaterial(const TGLMaterialLibrary* library, const std::string& name);
  // The name of the material whose texture that is; empty when none.
  static std::string MaterialNameOfTexture(const TGLMaterialLibrary* library, const TGLTexture* texture);

  // A new enabled, mipmapped, modulating texture material: a persistent image loaded now, or a
  // pic-file image loaded on first use.
  TGLLibMaterial* NewTextureMaterialFromFile(const std::string& name, const std::string& fileName,
                                             bool persistent = true);
  TGLLibMaterial* NewTextureMaterialFromGraphic(const std::string& name, const TGraphic* graphic);

  // The library stream, version 2 (reads 0 to 2).
  void StoreInStream(TStream& stream) const;
  void RestoreFromStream(TStream& stream);

  // Applies the named material (remembered also when absent); answers whether it was found.
  bool PrepareRenderNamed(const std::string& name, TRenderContextInfo& rci);
  // Unapplies the remembered material; answers true while it wants another pass.
  bool FinishRenderNamed(TRenderContextInfo& rci);
  void FreeTextureHandles();

  // The library material of the last PrepareRenderNamed still applied (nullptr when none).
  TGLLibMaterial* LastAppliedMaterial() const { return lastAppliedMaterial_; }

private:
  std::unique_ptr<TGLLibMaterials> materials_;
  std::string texturePaths_;
  std::vector<std::string> texturePathList_;
  const TContentPathResolver* contentPaths_ = nullptr;
  std::shared_ptr<TPictureStore> pictures_;
  TGLLibMaterial* lastAppliedMaterial_ = nullptr;
};

}  // namespace kv
