// TGLTextureEx and its items.
#include "core/material/texture_ex.h"

#include "core/material/material.h"
#include "core/math/matrix_geometry.h"
#include "platform/text_utils.h"

namespace kv {

// Holds the data side of a material's further textures and passes their changes upward. An item
// keeps its matrix in step with its offset and scale through their change handlers, then tells the
// collection, whose Update signals the owning material. Mapping changes of an item's texture
// bypass the collection and go straight to the material. Items belong to the collection and are
// destroyed when deleted, cleared or replaced by Assign.
KV_CLASS_IMPL(TGLTextureExItem, TPersistent)
KV_CLASS_IMPL(TGLTextureEx, TPersistent)

TGLTextureExItem::TGLTextureExItem(TGLTextureEx* collection, int id)
    : collection_(collection),
      id_(id),
      texture_(std::make_unique<TGLTexture>(this)),
      textureIndex_(std::max(id, 0)),
      offset_(std::make_unique<TGLCoordinates>(this, TVector4f{0, 0, 0, 0}, csUnknown)),
      scale_(std::make_unique<TGLCoordinates>(this, TVector4f{1, 1, 1, 0}, csUnknown)),
      matrix_(IdentityHmgMatrix) {
  offset_->OnNotifyChange = [this](TObject*) { CalculateTextureMatrix(); };
  scale_->OnNotifyChange = [this](TObject*) { CalculateTextureMatrix(); };
}

TGLTextureExItem::~TGLTextureExItem() = default;

TPersistent* TGLTextureExItem::GetOwner() const { return collection_; }

TGLMaterial* TGLTextureExItem::Material() const { return collection_ ? collection_->Material() : nullptr; }

std::string TGLTextureExItem::DisplayName() const { return Format("Tex [%d]", textureIndex_); }

void TGLTextureExItem::SetTextureIndex(int index) {
  index = std::max(index, 0);
  // An unchanged index returns early, so the material is not signalled for nothing.
  if (index == textureIndex_) return;
  textureIndex_ = index;
  NotifyChange();
}

void TGLTextureExItem::CalculateTextureMatrix() {
  const TVector4f& offset = offset_->AsVector();
  const TVector4f& scale = scale_->AsVector();
  // The comparison is exact: an offset of (0.5, 0, 0, 0) already needs a real matrix.
  matrixIsIdentity_ = offset == TVector4f{0, 0, 0, 0} && scale == TVector4f{1, 1, 1, 0};
  matrix_ = matrixIsIdentity_ ? IdentityHmgMatrix : CreateScaleAndTranslationMatrix(scale, offset);
  NotifyChange();
}

void TGLTextureExItem::Assign(const TPersistent* source) {
  auto* other = dynamic_cast<const TGLTextureExItem*>(source);
  if (!other) return TPersistent::Assign(source);
  texture_->Assign(other->texture_.get());
  // Written directly, without SetTextureIndex; the CalculateTextureMatrix below sends the
  // notification once all parts are in place.
  textureIndex_ = other->textureIndex_;
  offset_->Assign(other->offset_.get());
  scale_->Assign(other->scale_.get());
  CalculateTextureMatrix();
}

void TGLTextureExItem::NotifyChange() {
  if (collection_) collection_->Update();
}

void TGLTextureExItem::PartChanged(TObject* part, TPartChange change) {
  if (part != texture_.get()) return;
  if (change != TPartChange::Mapping) {
    NotifyChange();
  } else if (TGLMaterial* material = Material()) {
    material->TextureMappingChanged();
  }
}

TGLTextureEx::~TGLTextureEx() = default;

TPersistent* TGLTextureEx::GetOwner() const { return owner_; }

TGLTextureExItem* TGLTextureEx::NewItem() {
  // IDs keep rising after Delete and Clear: if two items were made and one deleted, the next still
  // gets ID 2 and starts on unit 2.
  items_.push_back(std::make_unique<TGLTextureExItem>(this, nextId_++));
  Update();
  return items_.back().get();
}

void TGLTextureEx::Delete(int index) {
  // The index is not checked, so it must lie between 0 and Count() - 1; pointers to the erased
  // item become invalid.
  items_.erase(items_.begin() + index);
  Update();
}

void TGLTextureEx::Clear() {
  items_.clear();
  Update();
}

void TGLTextureEx::Assign(const TPersistent* source) {
  auto* other = dynamic_cast<const TGLTextureEx*>(source);
  if (!other) return TPersistent::Assign(source);
  // Assigning to itself would clear the very items that are to be copied.
  if (other == this) return;
  items_.clear();
  // NewItem gives a fresh ID, and the item's Assign then replaces the unit derived from it by the
  // source's unit.
  for (const auto& item : other->items_) NewItem()->Assign(item.get());
  Update();
}

void TGLTextureEx::RecomputeMatrices() {
  for (const auto& item : items_) item->CalculateTextureMatrix();
}

bool TGLTextureEx::IsTextureEnabled(int index) const {
  for (const auto& item : items_)
    if (item->TextureIndex() == index && item->Texture()->Enabled()) return true;
  return false;
}

void TGLTextureEx::Update() {
  if (owner_) owner_->SignalChange(owner_);
}

}  // namespace kv
