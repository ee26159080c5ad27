// Components: ownership, names and free notification.
#include "platform/component.h"

#include <algorithm>

#include "platform/text_utils.h"

namespace kv {

KV_REGISTER_CLASS(TComponent, TPersistent)

namespace {
bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

// Searched from the end: listeners mostly go in the reverse order of their arrival.
void Erase(std::vector<TComponent*>& list, TComponent* item) {
  auto it = std::find(list.rbegin(), list.rend(), item);
  if (it != list.rend()) list.erase(std::next(it).base());
}
}  // namespace

bool IsValidIdent(std::string_view name) {
  if (name.empty() || !IsIdentStart(name[0])) return false;
  return std::all_of(name.begin() + 1, name.end(), IsIdentChar);
}

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  Destroying();
  // Each subscriber is taken off the list before it is told, so an override that does not call
  // the inherited Notification cannot make this loop forever.
  while (!freeNotifies_.empty()) {
    TComponent* other = freeNotifies_.back();
    freeNotifies_.pop_back();
    other->ForgetFreeNotification(this);
    other->Notification(this, opRemove);
  }
  DestroyComponents();
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::Free() {
  // Subscribers are told while the component is still whole: a derived part they may call on is
  // gone by the time the base destructor runs.
  TellFreeNotifications();
  delete this;
}

void TComponent::TellFreeNotifications() {
  Destroying();
  while (!freeNotifies_.empty()) {
    TComponent* other = freeNotifies_.back();
    freeNotifies_.pop_back();
    other->ForgetFreeNotification(this);
    other->Notification(this, opRemove);
  }
}

void TComponent::Destroying() {
  if (state_ & csDestroying) return;
  state_ |= csDestroying;
  for (TComponent* c : components_) c->Destroying();
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount())
    throw EListError(Format("List index out of bounds (%d)", index));
  return components_[size_t(index)];
}

int TComponent::ComponentIndex() const {
  if (!owner_) return -1;
  return int(owner_->components_.IndexOf(this));
}

void TComponent::SetComponentIndex(int index) {
  if (!owner_) return;
  auto& list = owner_->components_;
  if (index < 0 || index >= int(list.size())) throw EListError(Format("List index out of bounds (%d)", index));
  list.Move(size_t(list.IndexOf(this)), size_t(index));
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  if (name.empty()) return nullptr;
  return componentNames_.Find(name);
}

void TComponent::SetName(const std::string& newName) {
  if (name_ == newName) return;
  if (!newName.empty() && !IsValidIdent(newName))
    throw EComponentError(Format("\"%s\" is not a valid component name.", newName.c_str()));
  if (!owner_) {
    name_ = newName;
    return;
  }
  owner_->ValidateRename(this, name_, newName);
  owner_->UnindexName(this);
  name_ = newName;
  owner_->IndexName(this);
}

// A name maps to one component: the one indexed last takes it over.
void TComponent::IndexName(TComponent* component) {
  if (component->name_.empty()) return;
  if (TComponent* holder = componentNames_.Find(component->name_)) componentNames_.Remove(holder);
  componentNames_.Add(component);
}

void TComponent::UnindexName(TComponent* component) { componentNames_.Remove(component); }

void TComponent::ValidateRename(TComponent* component, std::string_view, std::string_view newName) {
  if (!component || newName.empty()) return;
  TComponent* existing = FindComponent(newName);
  if (existing && existing != component)
    throw EComponentError(
        Format("A component named %s already exists", std::string(newName).c_str()));
}

void TComponent::InsertComponent(TComponent* component) {
  if (!component || component->owner_ == this) return;
  ValidateRename(component, {}, component->name_);
  if (component->owner_) component->owner_->RemoveComponent(component);
  components_.push_back(component);
  component->owner_ = this;
  IndexName(component);
  if (component->listensToSiblings_) siblingListeners_.push_back(component);
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  if (!component || component->owner_ != this) return;
  Notification(component, opRemove);
  if (component->listensToSiblings_) Erase(siblingListeners_, component);
  UnindexName(component);
  components_.Remove(component);
  component->owner_ = nullptr;
}

void TComponent::RemoveComponents(std::span<TComponent* const> components) {
  size_t leaving = 0;
  for (TComponent* component : components) {
    // A handler told of an earlier one may have taken this one already.
    if (!component || component->owner_ != this) continue;
    Notification(component, opRemove);
    if (component->owner_ != this) continue;
    if (component->listensToSiblings_) Erase(siblingListeners_, component);
    component->owner_ = nullptr;  // the mark the passes below take it out by
    ++leaving;
  }
  if (leaving == 0) return;
  // Every listed component is alive (a freed one leaves the list), so its owner can be read.
  components_.RemoveIf([this](const TComponent* component) { return component->owner_ != this; });
  componentNames_.RemoveIf([this](const TComponent* component) { return component->owner_ != this; });
}

void TComponent::ListenToSiblings(bool listen) {
  if (listen == listensToSiblings_) return;
  listensToSiblings_ = listen;
  if (!owner_) return;
  if (listen)
    owner_->siblingListeners_.push_back(this);
  else
    Erase(owner_->siblingListeners_, this);
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* last = components_.back();
    RemoveComponent(last);
    last->Free();
  }
}

void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  if (freeNotifies_.Contains(component)) return;
  freeNotifies_.push_back(component);
  component->FreeNotification(this);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  if (!component) return;
  ForgetFreeNotification(component);
  component->ForgetFreeNotification(this);
}

void TComponent::RemoveFreeNotificationsIf(const std::function<bool(const TComponent*)>& drops) {
  freeNotifies_.RemoveIf([&](TComponent* other) {
    if (!drops(other)) return false;
    other->ForgetFreeNotification(this);
    return true;
  });
}

void TComponent::ForgetFreeNotification(TComponent* component) { freeNotifies_.Remove(component); }

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component) RemoveFreeNotification(component);
  // Index loop: a handler may free components of this one while it is told.
  for (size_t i = siblingListeners_.size(); i-- > 0;)
    if (i < siblingListeners_.size()) siblingListeners_[i]->Notification(component, operation);
}

}  // namespace kv
