// TGLMaterial: settings, library links and change propagation.
#include "core/material/material.h"

#include <utility>

#include "core/material/lib_material.h"
#include "core/material/material_library.h"
#include "platform/assertion.h"

namespace kv {

// Holds a material's own settings and its optional link to a library material, and passes changes
// upward. Faces and textures report through PartChanged, which sends mapping changes to the owner
// and signals the rest. SetLibMaterialName resolves the library and name into currentLibMaterial_
// and enters this material as a user there, so pointer and user entry have to change together. The
// back face and the textures are made when first asked for.
KV_CLASS_IMPL(TGLMaterial, TGLUpdateAbleObject)

namespace {

// Links a material may follow before the chain counts as cyclic.
constexpr int kMaxLinkDepth = 16;

// The library material a library material's own material links to (nullptr when none).
TGLLibMaterial* NextLink(const TGLLibMaterial* link) {
  // A material without a library gets nullptr from FindMaterial, which ends the walk in
  // SetLibMaterialName.
  const TGLMaterial* material = link->Material();
  return TGLMaterialLibrary::FindMaterial(material->MaterialLibrary(), material->LibMaterialName());
}

}  // namespace

TGLMaterial::TGLMaterial(TPersistent* owner)
    : TGLUpdateAbleObject(owner), front_(this) {}

TGLMaterial::~TGLMaterial() {
  // SetLibMaterialName entered this material as a user; leaving here keeps the library material
  // from holding a pointer to a dead one.
  if (currentLibMaterial_) currentLibMaterial_->RemoveUser(this);
}

TGLFaceProperties* TGLMaterial::BackProperties() {
  if (!back_) back_ = std::make_unique<TGLFaceProperties>(this);
  return back_.get();
}

void TGLMaterial::SetBlendingMode(TBlendingMode mode) {
  if (mode == blendingMode_) return;
  blendingMode_ = mode;
  SignalChange(this);
}

void TGLMaterial::SetMaterialOptions(TMaterialOptions options) {
  if (options == materialOptions_) return;
  materialOptions_ = options;
  SignalChange(this);
}

void TGLMaterial::SetFaceCulling(TFaceCulling culling) {
  if (culling == faceCulling_) return;
  faceCulling_ = culling;
  SignalChange(this);
}

TGLTexture* TGLMaterial::Texture() {
  if (!texture_) MakeTexture();
  return texture_.get();
}

void TGLMaterial::MakeTexture() {
  texture_ = std::make_unique<TGLTexture>(this);
  texture_->OnTextureNeeded = OnTextureNeeded;
  texture_->SetFileLibrary(fileLibrary_);
  // The exchange clears the mark while reading it, so one request is used once, after the handler
  // and file library are in place.
  if (std::exchange(textureMaterialPending_, false)) texture_->StartAsTextureMaterial();
}

void TGLMaterial::SetFileLibrary(TGLMaterialLibrary* library) {
  fileLibrary_ = library;
  if (texture_) texture_->SetFileLibrary(library);
}

void TGLMaterial::SetTexture(const TGLTexture* texture) {
  if (!texture) {
    texture_.reset();
    // The mark goes too, else the next Texture() call would still start as a texture material's.
    textureMaterialPending_ = false;
  } else {
    Texture()->Assign(texture);
  }
}

void TGLMaterial::StartTextureAsTextureMaterial() {
  if (texture_) {
    texture_->StartAsTextureMaterial();
  } else {
    textureMaterialPending_ = true;
  }
}

TGLTextureEx* TGLMaterial::TextureEx() {
  if (!textureEx_) textureEx_ = std::make_unique<TGLTextureEx>(this);
  return textureEx_.get();
}

void TGLMaterial::SetTextureEx(const TGLTextureEx* textureEx) {
  if (textureEx || textureEx_) TextureEx()->Assign(textureEx);
}

void TGLMaterial::SetMaterialLibrary(TGLMaterialLibrary* library) {
  materialLibrary_ = library;
  SetLibMaterialName(libMaterialName_);
}

void TGLMaterial::SetLibMaterialName(const std::string& name) {
  TGLLibMaterial* found = TGLMaterialLibrary::FindMaterial(materialLibrary_, name);
  // A chain that comes back to this material's own library material would recurse forever when
  // drawn, so it counts as cyclic as well as one that never ends.
  int depth = 0;
  // The walk counts library materials, found being the first: a chain of sixteen passes, a
  // seventeenth fails. It runs before any link member changes, so a refused name leaves the old
  // link standing.
  for (TGLLibMaterial* link = found; link; link = NextLink(link)) {
    KV_ASSERT_MSG(link->Material() != this && ++depth <= kMaxLinkDepth, "Error: Cyclic material reference detected!");
  }
  // Kept even when nothing was found, so that SetMaterialLibrary can look the same name up in
  // another library.
  libMaterialName_ = name;
  if (found == currentLibMaterial_) return;
  if (currentLibMaterial_) currentLibMaterial_->RemoveUser(this);
  currentLibMaterial_ = found;
  if (found) found->AddUser(this);
  TextureMappingChanged();
}

void TGLMaterial::Assign(const TPersistent* source) {
  auto* other = dynamic_cast<const TGLMaterial*>(source);
  if (!other) return TGLUpdateAbleObject::Assign(source);
  if (other == this) return;
  if (other->back_) {
    BackProperties()->Assign(other->back_.get());
  } else {
    back_.reset();
  }
  front_.Assign(&other->front_);
  blendingMode_ = other->blendingMode_;
  materialOptions_ = other->materialOptions_;
  if (other->textureMaterialPending_) {
    // A texture that only starts as a texture material's is copied as one.
    TGLTexture started(nullptr);
    started.StartAsTextureMaterial();
    if (texture_) {
      texture_->Assign(&started);
    } else {
      textureMaterialPending_ = true;
    }
  } else {
    SetTexture(other->texture_.get());
  }
  faceCulling_ = other->faceCulling_;
  // Set directly, because SetMaterialLibrary would first look up this material's old name in the
  // new library; the next line links once, with both values new.
  materialLibrary_ = other->materialLibrary_;
  SetLibMaterialName(other->libMaterialName_);
  SetTextureEx(other->textureEx_.get());
  SignalChange(this);
}

void TGLMaterial::PartChanged(TObject* part, TPartChange change) {
  if (change == TPartChange::Mapping)
    TextureMappingChanged();
  else
    SignalChange(part);
}

void TGLMaterial::TextureMappingChanged() {
  if (TPersistent* owner = Owner()) owner->PartChanged(this, TPartChange::Mapping);
}

void TGLMaterial::ForgetLibrary() {
  materialLibrary_ = nullptr;
  libMaterialName_.clear();
  // With the pointer cleared, neither a new link nor the destructor calls RemoveUser on the dying
  // library material.
  currentLibMaterial_ = nullptr;
}

bool TGLMaterial::NeedsBlending() const {
  // Follows the links to the end of the chain; the cycle check made when linking is what bounds
  // this recursion.
  if (currentLibMaterial_) return currentLibMaterial_->Material()->NeedsBlending();
  return blendingMode_ == bmTransparency || blendingMode_ == bmAdditive || blendingMode_ == bmModulate;
}

TGLTexture* TGLMaterial::EffectiveTexture() {
  if (currentLibMaterial_) return currentLibMaterial_->Material()->Texture();
  return Texture();
}

void TGLMaterial::RecomputeTextureExMatrices() {
  if (textureEx_) textureEx_->RecomputeMatrices();
}

}  // namespace kv
