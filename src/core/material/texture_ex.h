// TGLTextureEx: the further textures of a material, each bound to its own texture unit with its
// own texture matrix.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/material/texture.h"

namespace kv {

class TGLMaterial;
class TGLTextureEx;

// One further texture: its texture, the unit it binds to and its offset and scale.
class TGLTextureExItem : public TPersistent {
  KV_CLASS(TGLTextureExItem)
public:
  // Made by TGLTextureEx::NewItem; the unit starts as the item's collection ID.
  TGLTextureExItem(TGLTextureEx* collection, int id);
  ~TGLTextureExItem() override;

  TGLTextureEx* Collection() const { return collection_; }
  TPersistent* GetOwner() const override;
  // The material of the collection, nullptr when none.
  TGLMaterial* Material() const;
  int ID() const { return id_; }
  std::string DisplayName() const;

  TGLTexture* Texture() const { return texture_.get(); }
  void SetTexture(const TGLTexture* texture) { texture_->Assign(texture); }
  int TextureIndex() const { return textureIndex_; }
  // Negative values become 0.
  void SetTextureIndex(int index);
  TGLCoordinates* TextureOffset() const { return offset_.get(); }  // (0, 0, 0, 0)
  TGLCoordinates* TextureScale() const { return scale_.get(); }    // (1, 1, 1, 0)
  bool TextureMatrixIsIdentity() const { return matrixIsIdentity_; }
  const TMatrix& TextureMatrix() const { return matrix_; }
  // Identity for the neutral offset and scale, else CreateScaleAndTranslationMatrix; then tells the
  // collection.
  void CalculateTextureMatrix();
  // Copies texture, index, offset and scale from another item.
  void Assign(const TPersistent* source) override;
  // The collection's material signals a change.
  void NotifyChange();
  // The texture's changes: a mapping change goes to the material, any other to NotifyChange.
  // The offset and scale recompute the matrix themselves.
  void PartChanged(TObject* part, TPartChange change) override;

  bool applied = false;  // set while PrepareRender has bound it

private:
  TGLTextureEx* collection_;
  int id_;
  std::unique_ptr<TGLTexture> texture_;
  int textureIndex_;
  std::unique_ptr<TGLCoordinates> offset_, scale_;
  bool matrixIsIdentity_ = true;
  TMatrix matrix_;
};

// The collection of further textures, owned by a material.
class TGLTextureEx : public TPersistent {
  KV_CLASS(TGLTextureEx)
public:
  explicit TGLTextureEx(TGLMaterial* owner) : owner_(owner) {}
  ~TGLTextureEx() override;
  TPersistent* GetOwner() const override;
  TGLMaterial* Material() const { return owner_; }

  TGLTextureExItem* NewItem();
  int Count() const { return int(items_.size()); }
  TGLTextureExItem* Items(int index) const { return items_.at(size_t(index)).get(); }
  void Delete(int index);
  void Clear();
  // Item copies of another collection.
  void Assign(const TPersistent* source) override;
  void RecomputeMatrices();
  // True when any item with that unit has an enabled texture.
  bool IsTextureEnabled(int index) const;
  // Binds every enabled item on its unit (below the driver's unit count) with its texture matrix;
  // FinishRender undoes what PrepareRender did.
  void PrepareRender(TRenderContextInfo& rci);
  void FinishRender(TRenderContextInfo& rci);
  // Called when an item changed: the material signals.
  void Update();

private:
  TGLMaterial* owner_;
  std::vector<std::unique_ptr<TGLTextureExItem>> items_;
  int nextId_ = 0;
};

// False for a missing collection, else TGLTextureEx::IsTextureEnabled.
inline bool IsTextureExEnabled(const TGLTextureEx* textureEx, int index) {
  return textureEx && textureEx->IsTextureEnabled(index);
}

}  // namespace kv
