// The post shader holder.
#include "world/post_shader_holder.h"

#include "core/gl/gl_context_handles.h"
#include "core/gl/render_context_info.h"
#include "core/gl/state_cache.h"
#include "core/material/texture.h"
#include "platform/assertion.h"
#include "world/screen_texture.h"
#include "platform/scope_exit.h"

namespace kv {

// Runs the screen through a list of shaders, one after another in list order. DrawContent copies
// the screen into one texture shared by the whole list before each pass, so every pass works on
// the output of the pass before. The items only point to their shaders: SetShader registers the
// holder for the shader's free notification, and Notification deletes the items of a shader that
// goes away. A shader is checked against the holder's texture target when it is set, not when it
// is drawn.
KV_REGISTER_CLASS(TGLPostShaderCollectionItem, TCollectionItem)
KV_CLASS_IMPL(TGLPostShaderCollection, TCollection)
KV_REGISTER_CLASS(TGLPostShaderHolder, TGLBaseSceneObject)

// ---- Items

TGLPostShaderCollectionItem::~TGLPostShaderCollectionItem() {
  // Withdraws the registration SetShader made.
  if (TGLPostShaderHolder* holder = Holder(); holder && shader_) shader_->RemoveFreeNotification(holder);
}

TGLPostShaderHolder* TGLPostShaderCollectionItem::Holder() const {
  // Null for an item outside such a collection; SetShader then skips the target check and the
  // registration.
  auto* shaders = dynamic_cast<TGLPostShaderCollection*>(Collection());
  return shaders ? shaders->Holder() : nullptr;
}

void TGLPostShaderCollectionItem::SetShader(TGLShader* shader) {
  if (shader == shader_) return;
  TGLPostShaderHolder* holder = Holder();
  // Both checks come before any change, so an exception leaves the old shader and its registration
  // in place. A null shader fails the cast, so an item that has a shader cannot be emptied this
  // way.
  auto* post = dynamic_cast<IGLPostShader*>(shader);
  if (!post) throw EGLPostShaderHolderException("Shader must support interface IGLPostShader!");
  if (holder && post->GetTextureTarget() != holder->TempTextureGLTarget())
    throw EGLPostShaderHolderException("Error: TextureTarget is not compatible!");
  if (holder && shader_) shader_->RemoveFreeNotification(holder);
  shader_ = shader;
  if (holder) shader_->FreeNotification(holder);
}

std::string TGLPostShaderCollectionItem::DisplayName() const {
  if (!shader_) return "";
  return shader_->Name().empty() ? shader_->ClassName() : shader_->Name();
}

void TGLPostShaderCollectionItem::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLPostShaderCollectionItem*>(source)) {
    // Goes through SetShader, so the checks apply here too and may throw. A source item without
    // shader leaves this item's shader alone.
    if (other->shader_) SetShader(other->shader_);
    return;
  }
  TCollectionItem::Assign(source);
}

TGLPostShaderCollection::TGLPostShaderCollection(TGLPostShaderHolder* holder)
    : TCollection(TGLPostShaderCollectionItem::StaticClass(), holder), holder_(holder) {}

TGLPostShaderCollectionItem* TGLPostShaderCollection::AddShader(TGLShader* shader) {
  auto* item = static_cast<TGLPostShaderCollectionItem*>(Add());
  // If SetShader refuses the shader, the guard deletes the new item, so no item without shader is
  // left for DrawContent to fail on.
  TScopeExit drop([item] { delete item; });
  item->SetShader(shader);
  drop.Dismiss();
  return item;
}

// ---- Holder

TGLPostShaderHolder::TGLPostShaderHolder(TComponent* owner)
    : TGLBaseSceneObject(owner),
      tempTextureTarget_(TextureTargetToGLEnum(ttTexture2d)),
      shaders_(std::make_unique<TGLPostShaderCollection>(this)),
      texture_(std::make_unique<TGLTextureHandle>()) {}

// Clears the items while the holder's members still exist, because each item's destructor goes
// back to the holder.
TGLPostShaderHolder::~TGLPostShaderHolder() { shaders_->Clear(); }

TGLTextureTarget TGLPostShaderHolder::TempTextureTarget() const {
  return GLEnumToTextureTarget(tempTextureTarget_);
}

void TGLPostShaderHolder::SetTempTextureTarget(TGLTextureTarget target) {
  tempTextureTarget_ = TextureTargetToGLEnum(target);
}

void TGLPostShaderHolder::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLPostShaderHolder*>(source)) {
    // The target is set first, as the copied items check their shaders against it.
    tempTextureTarget_ = other->tempTextureTarget_;
    shaders_->Assign(other->shaders_.get());
  }
  TGLBaseSceneObject::Assign(source);
}

void TGLPostShaderHolder::Notification(TComponent* component, TOperation operation) {
  // Compared by address: a component being destroyed no longer answers as its own class.
  if (operation == opRemove && component)
    for (int i = shaders_->Count() - 1; i >= 0; --i)
      if (shaders_->ItemAt(i)->Shader() == component) shaders_->Delete(i);
  TGLBaseSceneObject::Notification(component, operation);
}

void TGLPostShaderHolder::DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) {
  (void)drawSelf;
  const int w = rci.viewPortWidth, h = rci.viewPortHeight;
  if (!rci.ignoreMaterials && !InState(csDesigning) && rci.drawState != dsPicking) {
    // The stored size starts at 0 x 0, so the first draw with a real viewport creates the texture;
    // later size changes reuse its handle.
    if (w != textureWidth_ || h != textureHeight_) {
      if (texture_->Handle() == 0) texture_->AllocateHandle(true);
      InitScreenTexture(texture_->Handle(), w, h, tempTextureTarget_);
      textureWidth_ = w;
      textureHeight_ = h;
    }
    for (int i = 0; i < shaders_->Count(); ++i) {
      TGLPostShaderCollectionItem* item = shaders_->ItemAt(i);
      KV_ASSERT_MSG(item->Shader(), "Post shader item without shader");
      if (!item->Shader()->Enabled()) continue;
      TGLStateCache& states = *rci.glStates;
      const TGLState textureState = TextureTargetState(tempTextureTarget_);
      states.ForceState(textureState, true);
      item->Shader()->BeginUse(rci, this);
      // EndUse returns true to ask for another pass, so each enabled shader gets at least one. A
      // two-pass shader followed by a one-pass shader makes three copies of the screen.
      do {
        CopyScreenToTexture(w, h, tempTextureTarget_);
        item->PostShader()->DoUseTempTexture(*texture_, tempTextureTarget_);
        DrawScreenQuad(states, w, h);
      } while (item->Shader()->EndUse(rci));
      states.ForceState(textureState, false);
    }
  }
  if (drawChildren) DrawChildren(0, ChildCount() - 1, rci);
}

}  // namespace kv
