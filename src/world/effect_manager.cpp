// Effect managers and the effects attached to them.
#include "world/effect_manager.h"

#include <algorithm>

#include "core/gl/gl_binding.h"
#include "core/gl/state_cache.h"
#include "core/persist/manager_registry.h"
#include "core/scene/base_scene_object.h"
#include "core/view/cadencer.h"
#include "platform/assertion.h"
#include "platform/random_seed.h"

namespace kv {

// Ties managers, which hold a shared effect state, to the effects that draw it, and keeps the
// pointers on both sides valid. AttachTo changes the manager pointer and the client list together,
// and both destructors go through it. An archive holds the manager's name path rather than a
// pointer: LoadFromReader keeps the name and FinishLoading later turns it into an attachment.
// TEffectDrawingScope brackets the drawing with saved GL state.
KV_CLASS_IMPL(TGLEffectManager, TGLCadenceAbleComponent)
KV_CLASS_IMPL(TGLManagedEffect, TGLObjectPostEffect)

TGLEffectManager::TGLEffectManager(TComponent* owner) : TGLCadenceAbleComponent(owner), seed_(NextRandom()) {
  AddManagerToRegistry(this);
}

// Each AttachTo(nullptr) erases the client from clients_, which is what ends the loop; a range-for
// would be broken by the erasure.
TGLEffectManager::~TGLEffectManager() {
  while (!clients_.empty()) clients_.back()->AttachTo(nullptr);
  SetCadencer(nullptr);
  RemoveManagerFromRegistry(this);
}

void TGLEffectManager::SetCadencer(TGLCadencer* cadencer) {
  if (cadencer == cadencer_) return;
  if (cadencer_) cadencer_->RemoveSubscriber(this);
  cadencer_ = cadencer;
  if (cadencer_) cadencer_->AddSubscriber(this);
}

void TGLEffectManager::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component == cadencer_) cadencer_ = nullptr;
  TGLCadenceAbleComponent::Notification(component, operation);
}

void TGLEffectManager::SignalClientOwners() {
  for (TGLManagedEffect* client : clients_)
    if (TGLBaseSceneObject* owner = client->OwnerObject()) owner->SignalChange(client);
}

TGLManagedEffect::~TGLManagedEffect() { AttachTo(nullptr); }

// The early return keeps an effect from being listed twice and preserves its place in the client
// order.
void TGLManagedEffect::AttachTo(TGLEffectManager* manager) {
  if (manager == manager_) return;
  if (manager_) std::erase(manager_->clients_, this);
  manager_ = manager;
  if (manager_) manager_->clients_.push_back(this);
}

void TGLManagedEffect::Assign(const TPersistent* source) {
  if (auto* other = dynamic_cast<const TGLManagedEffect*>(source)) AttachTo(other->manager_);
  TGLObjectPostEffect::Assign(source);
}

void TGLManagedEffect::SaveToWriter(TVirtualWriter& writer) const {
  TGLObjectPostEffect::SaveToWriter(writer);
  writer.WriteInteger(0);
  writer.WriteString(manager_ ? manager_->GetNamePath() : std::string());
}

void TGLManagedEffect::LoadFromReader(TVirtualReader& reader) {
  TGLObjectPostEffect::LoadFromReader(reader);
  const int version = reader.ReadInteger();
  KV_ASSERT_MSG(version == 0, "Effect archive version is not 0");
  pendingManagerName_ = reader.ReadString();
  // The old attachment goes here because FinishLoading attaches nothing when the stored name is
  // empty.
  AttachTo(nullptr);
}

void TGLManagedEffect::FinishLoading() {
  if (!pendingManagerName_.empty())
    AttachTo(static_cast<TGLEffectManager*>(FindRegisteredManager(ManagerClass(), pendingManagerName_)));
  pendingManagerName_.clear();
}

TEffectDrawingScope::TEffectDrawingScope(TGLStateCache& states) : states_(states) {
  // Saved before the first change below, so that the destructor can bring back the caller's state.
  states.PushAttrib(GL_ALL_ATTRIB_BITS);
  GL->glPushMatrix();
  states.ForceState(stCullFace, false);
  states.ForceState(stTexture2D, false);
  states.ForceState(stLighting, false);
  // Adds the source times its alpha to what is there: 0.5 at alpha 0.5 over 0.2 gives 0.45.
  GL->glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  states.ForceState(stBlend, true);
}

TEffectDrawingScope::~TEffectDrawingScope() {
  GL->glPopMatrix();
  states_.PopAttrib();
}

}  // namespace kv
