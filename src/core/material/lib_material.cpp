// TGLLibMaterial and TGLLibMaterials: names, users, texture transform and second texture.
#include "core/material/lib_material.h"

#include <algorithm>
#include <utility>

#include "core/material/material_library.h"
#include "core/math/matrix_geometry.h"
#include "core/material/shader.h"
#include "platform/assertion.h"
#include "platform/scope_exit.h"

namespace kv {

// Keeps named materials in a collection and spreads their changes to the objects that use them. A
// material's own parts, and the library material it uses as second texture, report to PartChanged,
// which passes the change to the registered users or first rebuilds the texture matrix. The
// collection owns the items and keeps a name index beside the list, so both must change together:
// an item is appended before its name is entered, and a rename gives the index the old name as
// well as the new.
KV_CLASS_IMPL(TGLLibMaterial, TPersistent)
KV_CLASS_IMPL(TGLLibMaterials, TPersistent)

// ---- TGLLibMaterial

namespace {

// The name every library material starts with.
constexpr std::string_view kDefaultName = "LibMaterial";

// The default name when it is free (the common case: materials are renamed once made), else a
// unique name made from it.
std::string DefaultNameIn(const TGLLibMaterials* collection) {
  if (!collection || !collection->FindByName(kDefaultName)) return std::string(kDefaultName);
  return collection->MakeUniqueName(std::string(kDefaultName));
}

}  // namespace

TGLLibMaterial::TGLLibMaterial(TGLLibMaterials* collection) : TGLLibMaterial(collection, DefaultNameIn(collection)) {}

// The hash is taken from name_, not from the parameter, which has been moved from by then. The new
// item is not yet in the collection's list or name index; Append does both.
TGLLibMaterial::TGLLibMaterial(TGLLibMaterials* collection, std::string name)
    : collection_(collection),
      name_(std::move(name)),
      nameHash_(LibMaterialNameHash(name_)),
      material_(this) {
  material_.SetFileLibrary(MaterialLibrary());
}

namespace {

constexpr TVector4f kNeutralOffset{0, 0, 0, 0}, kNeutralScale{1, 1, 1, 0};

}  // namespace

TGLLibMaterial::TTextureTransform::TTextureTransform(TGLLibMaterial* owner)
    : Offset(owner, kNeutralOffset, csUnknown), Scale(owner, kNeutralScale, csUnknown), Matrix(IdentityHmgMatrix) {}

TGLLibMaterial::TTextureTransform& TGLLibMaterial::Transform() const {
  // Made on first request, even through a const accessor. Once made it is kept for the life of the
  // material, so pointers to the offset and scale stay valid.
  if (!transform_) transform_ = std::make_unique<TTextureTransform>(const_cast<TGLLibMaterial*>(this));
  return *transform_;
}

const TMatrix& TGLLibMaterial::TextureMatrix() const { return transform_ ? transform_->Matrix : IdentityHmgMatrix; }

TGLLibMaterial::~TGLLibMaterial() {
  // These two calls unregister this material from its shader and second texture, and they may
  // still notify users, so they run while the user list is intact.
  SetShader(nullptr);
  SetTexture2Name("");
  const std::vector<TPersistent*> users(users_.begin(), users_.end());
  // The loop walks a copy and the member is already empty, so a user that reacts by changing the
  // list cannot disturb the walk.
  users_.clear();
  for (TPersistent* user : users) {
    if (auto* material = dynamic_cast<TGLMaterial*>(user)) {
      material->ForgetLibrary();
    } else if (auto* libMaterial = dynamic_cast<TGLLibMaterial*>(user)) {
      libMaterial->texture2_ = nullptr;
      libMaterial->texture2Name_.clear();
    }
  }
}

TPersistent* TGLLibMaterial::GetOwner() const { return collection_; }

TGLMaterialLibrary* TGLLibMaterial::MaterialLibrary() const { return collection_ ? collection_->Library() : nullptr; }

int TGLLibMaterial::Index() const { return collection_ ? collection_->IndexOf(this) : -1; }

void TGLLibMaterial::SetName(const std::string& name) {
  if (name == name_) return;
  TGLMaterialLibrary* library = MaterialLibrary();
  // While the library loads, a name is kept even if another material bears it, so two items may
  // share a name; the name index copes with that.
  if ((library && library->InState(csLoading)) || !collection_) return TakeName(name);
  // A free name is taken as it is (what MakeUniqueName would give) without a second search; the
  // current name still counts as taken while a unique name is sought.
  const TGLLibMaterial* holder = collection_->FindByName(name);
  TakeName(holder == nullptr || holder == this ? name : collection_->MakeUniqueName(name));
}

void TGLLibMaterial::TakeName(std::string name) {
  // The new name must be in place before Renamed runs, because the index reads it from the
  // material; the old one is needed to find the entry to remove.
  std::string old = std::exchange(name_, std::move(name));
  nameHash_ = LibMaterialNameHash(name_);
  if (collection_) collection_->Renamed(this, old);
}

void TGLLibMaterial::SetTextureOffset(const TGLCoordinates* offset) {
  Transform().Offset.Assign(offset);
  RecomputeMatrix();
}

void TGLLibMaterial::SetTextureScale(const TGLCoordinates* scale) {
  Transform().Scale.Assign(scale);
  RecomputeMatrix();
}

void TGLLibMaterial::SetTexture2Name(const std::string& name) {
  if (name == texture2Name_) return;
  // Only the old link is undone here. The new name is looked up when Texture2LibMaterial is next
  // called, so it may name a material that does not exist yet.
  if (texture2_) texture2_->RemoveUser(this);
  texture2_ = nullptr;
  texture2Name_ = name;
  NotifyUsers();
}

TGLLibMaterial* TGLLibMaterial::Texture2LibMaterial() {
  if (!texture2_ && !texture2Name_.empty()) {
    texture2_ = TGLMaterialLibrary::FindMaterial(MaterialLibrary(), texture2Name_);
    if (texture2_) {
      texture2_->AddUser(this);
    } else {
      // A failed lookup clears the name, so a material of that name added later is not picked up
      // until the name is set again.
      texture2Name_.clear();
    }
  }
  return texture2_;
}

void TGLLibMaterial::SetShader(TGLShader* shader) {
  if (shader == shader_) return;
  if (shader_) shader_->RemoveMaterialUser(this);
  shader_ = shader;
  if (shader_) shader_->AddMaterialUser(this);
  NotifyUsers();
}

void TGLLibMaterial::Assign(const TPersistent* source) {
  auto* other = dynamic_cast<const TGLLibMaterial*>(source);
  if (!other) return TPersistent::Assign(source);
  if (other == this) return;
  // The current name of this item counts as taken too: assigning from "Wood" to an item of a
  // collection that already holds "Wood" gives "Wood1" if that is free.
  TakeName(collection_ ? collection_->MakeUniqueName(other->name_) : other->name_);
  material_.Assign(&other->material_);
  if (other->transform_) {
    Transform().Offset.Assign(&other->transform_->Offset);
    Transform().Scale.Assign(&other->transform_->Scale);
  } else if (transform_) {
    // The source has the neutral transform, so an existing one is reset in place, not dropped.
    transform_->Offset.Initialize(kNeutralOffset);
    transform_->Scale.Initialize(kNeutralScale);
  }
  texture2Name_ = other->texture2Name_;
  SetShader(other->shader_);
  RecomputeMatrix();
}

void TGLLibMaterial::AddUser(TPersistent* user) {
  KV_ASSERT_MSG(!IsUsedBy(user), "Library material user added twice");
  users_.push_back(user);
}

void TGLLibMaterial::RemoveUser(TPersistent* user) { users_.Remove(user); }

bool TGLLibMaterial::IsUsedBy(const TPersistent* user) const {
  return users_.Contains(user);
}

void TGLLibMaterial::NotifyUsers() { TellUsers(TPartChange::Content); }

void TGLLibMaterial::NotifyUsersOfMappingChange() { TellUsers(TPartChange::Mapping); }

void TGLLibMaterial::TellEachUser(TPartChange change) {
  // A user that comes back here while being told (a cycle of second textures) is told once.
  if (notifying_) return;
  TRestoreOnExit restore(notifying_, true);
  // Runs over a copy, since a user may add or remove users while being told. One removed during
  // the walk is still called, so it must stay alive until the walk ends.
  for (TPersistent* user : std::vector<TPersistent*>(users_.begin(), users_.end())) user->PartChanged(this, change);
}

// An offset or scale change reaches the users as Content, because RecomputeMatrix ends in
// NotifyUsers; other kinds are passed on unchanged.
void TGLLibMaterial::PartChanged(TObject*, TPartChange change) {
  // Only the offset and scale report TPartChange::Coordinates.
  if (change == TPartChange::Coordinates)
    RecomputeMatrix();
  else
    TellUsers(change);
}

void TGLLibMaterial::RecomputeMatrix() {
  if (transform_) {
    const TVector4f& offset = transform_->Offset.AsVector();
    const TVector4f& scale = transform_->Scale.AsVector();
    // Exact comparison: offset (0, 0, 0, 0) with scale (1, 1, 1, 0) gives the identity, while
    // scale (2, 1, 1, 0) has a matrix built. Without a transform the flag keeps its initial true.
    matrixIsIdentity_ = offset == kNeutralOffset && scale == kNeutralScale;
    transform_->Matrix = matrixIsIdentity_ ? IdentityHmgMatrix : CreateScaleAndTranslationMatrix(scale, offset);
  }
  NotifyUsers();
}

void TGLLibMaterial::RecomputeAllMatrices() {
  RecomputeMatrix();
  material_.RecomputeTextureExMatrices();
}

// ---- TGLLibMaterials

TGLLibMaterials::~TGLLibMaterials() { Clear(); }

TPersistent* TGLLibMaterials::GetOwner() const { return owner_; }

TGLLibMaterial* TGLLibMaterials::NewMaterial() { return Append(std::make_unique<TGLLibMaterial>(this)); }

TGLLibMaterial* TGLLibMaterials::NewMaterial(const std::string& name) {
  // The default name takes part only when `name` or a unique name made from it could equal it, and
  // then the two steps run as they are. Otherwise SetName keeps `name` while the library loads and
  // else makes it unique among the others.
  if (name.starts_with(kDefaultName)) {
    // Example outside loading, with only "LibMaterial" taken: NewMaterial takes "LibMaterial1",
    // then SetName("LibMaterial") finds both names held and settles on "LibMaterial2".
    TGLLibMaterial* material = NewMaterial();
    material->SetName(name);
    return material;
  }
  const bool loading = owner_ && owner_->InState(csLoading);
  // The constructor that takes a name is private, so make_unique could not call it.
  return Append(std::unique_ptr<TGLLibMaterial>(new TGLLibMaterial(this, loading ? name : MakeUniqueName(name))));
}

TGLLibMaterial* TGLLibMaterials::Append(std::unique_ptr<TGLLibMaterial> material) {
  // The item goes into the list first, because Enter may ask the collection for its position when
  // the name is shared.
  items_.push_back(std::move(material));
  names_.Enter(items_.back().get(), *this);
  return items_.back().get();
}

void TGLLibMaterials::Renamed(TGLLibMaterial* material, const std::string& old) {
  RemoveName(material, old);
  names_.Enter(material, *this);
}

void TGLLibMaterials::RemoveName(TGLLibMaterial* material, std::string_view name) {
  names_.Remove(material, name);
  if (!takenBelow_.empty()) takenBelow_.clear();  // a numbered name may have come free
}

int TGLLibMaterials::IndexOf(const TGLLibMaterial* material) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == material) return int(i);
  return -1;
}

// An index out of range, negative ones included, throws from at() before anything changes.
void TGLLibMaterials::Delete(int index) {
  // Taken out first, so that lookups during its destruction no longer find it.
  std::unique_ptr<TGLLibMaterial> dying = std::move(items_.at(size_t(index)));
  items_.erase(items_.begin() + index);
  // The item is still alive here and can give its name; it is destroyed when the function returns,
  // after the index has let go of it.
  RemoveName(dying.get(), dying->Name());
}

// Deletes from the back, so no remaining item has to move.
void TGLLibMaterials::Clear() {
  while (!items_.empty()) Delete(Count() - 1);
}

void TGLLibMaterials::Assign(const TPersistent* source) {
  auto* other = dynamic_cast<const TGLLibMaterials*>(source);
  if (!other) return TPersistent::Assign(source);
  if (other == this) return;
  Clear();
  // Second textures are copied as names, so an item may refer to one that is copied after it.
  for (const auto& item : other->items_) NewMaterial()->Assign(item.get());
}

TGLLibMaterial* TGLLibMaterials::FindByName(std::string_view name) const { return names_.Find(name); }

std::string TGLLibMaterials::MakeUniqueName(const std::string& name) const {
  if (!FindByName(name)) return name;
  // The reference advances the stored number itself. With "Wood", "Wood1" and "Wood2" taken, the
  // search stops at 3 and the next one for "Wood" starts there. The name returned is not reserved:
  // until a material takes it, the same call gives it again.
  for (int& number = takenBelow_.try_emplace(name, 1).first->second;; ++number) {
    std::string candidate = name + std::to_string(number);
    if (!FindByName(candidate)) return candidate;
  }
}

int TGLLibMaterials::IndexOfTexture(const TGLTexture* texture) const {
  // Without this test a null argument would match a material for which TextureIfMade gives null.
  if (!texture) return -1;
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i]->Material()->TextureIfMade() == texture) return int(i);
  return -1;
}

std::string TGLLibMaterials::NameOfTexture(const TGLTexture* texture) const {
  int index = IndexOfTexture(texture);
  return index < 0 ? std::string() : items_[size_t(index)]->Name();
}

void TGLLibMaterials::RecomputeAllMatrices() {
  // Each item notifies its users, even when its matrix comes out the same.
  for (const auto& item : items_) item->RecomputeAllMatrices();
}

}  // namespace kv
