// TGLLibMaterial, a named material kept in a material library, and TGLLibMaterials, the library's
// collection of them. A library material adds a texture transform, a second texture taken from
// another library material and a shader; the objects that use it are told of its changes.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/material/lib_material_names.h"
#include "core/material/material.h"
#include "platform/indexed_list.h"

namespace kv {

class TGLLibMaterials;
class TGLShader;

class TGLLibMaterial : public TPersistent {
  KV_CLASS(TGLLibMaterial)
public:
  // Named "LibMaterial" made unique in the collection.
  explicit TGLLibMaterial(TGLLibMaterials* collection);
  // Unlinks every user (materials forget the library, library materials their second texture).
  ~TGLLibMaterial() override;

  TGLLibMaterials* Collection() const { return collection_; }
  TPersistent* GetOwner() const override;
  // The library that owns the collection, nullptr when none.
  TGLMaterialLibrary* MaterialLibrary() const;
  int Index() const;
  std::string DisplayName() const { return name_; }

  const std::string& Name() const { return name_; }
  // Takes the name when it is free or already this item's (or while the library loads),
  // otherwise a unique name made from it.
  void SetName(const std::string& name);
  int32_t NameHashKey() const { return nameHash_; }

  TGLMaterial* Material() const { return &material_; }
  void SetMaterial(const TGLMaterial* material) { material_.Assign(material); }
  TGLCoordinates* TextureOffset() const { return &Transform().Offset; }  // (0, 0, 0, 0)
  TGLCoordinates* TextureScale() const { return &Transform().Scale; }    // (1, 1, 1, 0)
  void SetTextureOffset(const TGLCoordinates* offset);
  void SetTextureScale(const TGLCoordinates* scale);
  bool TextureMatrixIsIdentity() const { return matrixIsIdentity_; }
  const TMatrix& TextureMatrix() const;

  // The library material whose texture is used on the second texture unit.
  const std::string& Texture2Name() const { return texture2Name_; }
  void SetTexture2Name(const std::string& name);
  // The second library material, resolved and cached on first need; nullptr when absent (the name
  // is then cleared).
  TGLLibMaterial* Texture2LibMaterial();
  TGLShader* Shader() const { return shader_; }
  void SetShader(TGLShader* shader);
  int32_t Tag() const { return tag_; }
  void SetTag(int32_t tag) { tag_ = tag; }

  // Copies name (made unique), material, offset, scale, second texture and shader.
  void Assign(const TPersistent* source) override;

  // Users: materials linking to it by name, library materials naming it as their second texture,
  // and any update-able object or component that wants its changes.
  void AddUser(TPersistent* user);
  void RemoveUser(TPersistent* user);
  bool IsUsedBy(const TPersistent* user) const;
  // Whether anything uses it.
  bool HasUsers() const { return !users_.empty(); }
  // Every user hears of a change (PartChanged, as Content; library-material users pass it on).
  void NotifyUsers();
  // Every user hears of a mapping change (TPartChange::Mapping): materials call
  // TextureMappingChanged, library materials pass it on, others signal a change.
  void NotifyUsersOfMappingChange();
  // Changes of the own material and of a library material used as second texture go to the
  // users; a change of the offset or scale recomputes the matrix.
  void PartChanged(TObject* part, TPartChange change) override;

  // Identity for the neutral offset and scale, else CreateScaleAndTranslationMatrix; then
  // NotifyUsers. RecomputeAllMatrices also does the material's further textures.
  void RecomputeMatrix();
  void RecomputeAllMatrices();

  // Applies the library material: shader, texture matrix, material, second texture; FinishRender
  // answers true while the shader wants another pass.
  void PrepareRender(TRenderContextInfo& rci);
  bool FinishRender(TRenderContextInfo& rci);
  // Uploads the material's texture when enabled.
  void PrepareTexture();
  // Releases the texture names of the material and of the second texture's material.
  void FreeTextureHandles();

private:
  friend class TGLMaterial;
  friend class TGLLibMaterials;
  // Named exactly `name` (the collection has chosen it).
  TGLLibMaterial(TGLLibMaterials* collection, std::string name);
  // Takes `name`, telling the collection.
  void TakeName(std::string name);
  // Tells every user of a change; nothing when nobody uses it, as while a model is loaded.
  void TellUsers(TPartChange change) {
    if (HasUsers()) TellEachUser(change);
  }
  void TellEachUser(TPartChange change);
  void ForgetTexture2() { texture2_ = nullptr; }
  // A second texture is named, multitexturing exists and the second unit is not forbidden.
  bool SecondTextureUsable();

  // The texture offset and scale with the matrix made from them. Made when first asked for: most
  // library materials (a model file's, one per material it declares) keep the neutral transform.
  struct TTextureTransform {
    explicit TTextureTransform(TGLLibMaterial* owner);
    TGLCoordinates Offset, Scale;
    TMatrix Matrix;
  };
  TTextureTransform& Transform() const;

  TGLLibMaterials* collection_;
  TIndexedList<TPersistent> users_;  // a library material may have as many users as a map has objects
  std::string name_;
  int32_t nameHash_ = 0;
  bool matrixIsIdentity_ = true;
  // The const accessors hand the offset and scale out to be changed.
  mutable std::unique_ptr<TTextureTransform> transform_;
  std::string texture2Name_;
  TGLShader* shader_ = nullptr;
  bool notifying_ = false;
  TGLLibMaterial* texture2_ = nullptr;
  int32_t tag_ = 0;
  // Held in place as well, and declared last: made once the rest is set up, and destroyed first,
  // while the library material is still whole.
  mutable TGLMaterial material_;
};

// The name hash of library materials: the length, then k := 2k + byte for each byte (wrapping).
constexpr int32_t LibMaterialNameHash(std::string_view name) {
  uint32_t key = uint32_t(name.size());
  for (char byte : name) key = 2 * key + uint32_t(static_cast<unsigned char>(byte));
  return int32_t(key);
}

class TGLLibMaterials : public TPersistent {
  KV_CLASS(TGLLibMaterials)
public:
  explicit TGLLibMaterials(TGLMaterialLibrary* owner) : owner_(owner) {}
  ~TGLLibMaterials() override;
  TPersistent* GetOwner() const override;
  TGLMaterialLibrary* Library() const { return owner_; }

  TGLLibMaterial* NewMaterial();
  // The name NewMaterial() followed by SetName(name) gives, without making the default name first
  // when it cannot matter.
  TGLLibMaterial* NewMaterial(const std::string& name);
  int Count() const { return int(items_.size()); }
  TGLLibMaterial* MaterialAt(int index) const { return items_.at(size_t(index)).get(); }
  int IndexOf(const TGLLibMaterial* material) const;
  void Delete(int index);
  void Clear();
  // Copies of another collection's library materials.
  void Assign(const TPersistent* source) override;

  // The first material of exactly that name (case-sensitive); nullptr when none.
  TGLLibMaterial* FindByName(std::string_view name) const;
  // The name itself when free, else the first free of name + "1", name + "2", ...
  std::string MakeUniqueName(const std::string& name) const;
  // The first material whose material's texture is that object (-1 / "" when none).
  int IndexOfTexture(const TGLTexture* texture) const;
  std::string NameOfTexture(const TGLTexture* texture) const;
  void RecomputeAllMatrices();
  void PrepareTextures();
  void FreeTextureHandles();

private:
  friend class TGLLibMaterial;  // tells of its new name
  struct TNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };

  TGLLibMaterial* Append(std::unique_ptr<TGLLibMaterial> material);
  void Renamed(TGLLibMaterial* material, const std::string& old);
  // Takes a material out from under `name`, its name until now.
  void RemoveName(TGLLibMaterial* material, std::string_view name);

  TGLMaterialLibrary* owner_;
  std::vector<std::unique_ptr<TGLLibMaterial>> items_;
  // A look-up by name walks no list, so that making n materials takes time linear in n.
  TLibMaterialNames names_;
  // Per name made unique, a number below which every numbered name is taken; forgotten whenever a
  // name is given up, so that the first free number is still the one found.
  mutable std::unordered_map<std::string, int, TNameHash, std::equal_to<>> takenBelow_;
};

}  // namespace kv
