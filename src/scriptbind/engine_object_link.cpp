#include "scriptbind/engine_object_link.h"

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kv {

namespace {

// Host class chains built from the engine's class information, one per engine class.
const THostClass& HostClassOf(const TClassInfo* info) {
  // The pointers keep each chain entry at a fixed address when the map rehashes, which matters
  // because derived entries point to their parents and callers hold references.
  static std::unordered_map<const TClassInfo*, std::unique_ptr<THostClass>> chains;
  if (!info) return TExternalObject::StaticHostClass();
  auto found = chains.find(info);
  if (found != chains.end()) return *found->second;
  const THostClass* parent = info->Parent ? &HostClassOf(info->Parent) : nullptr;
  auto made = std::make_unique<THostClass>(THostClass{info->Name, parent});
  return *chains.emplace(info, std::move(made)).first->second;
}

// Every live link, by target, and the component whose end frees each. The watcher asks each such
// component for free notification and drops its links when it goes.
class TLinkRegistry : public TComponent {
public:
  ~TLinkRegistry() override {
    links_.clear();
    byLifetime_.clear();
    // Deleting an orphan notifies this registry, and Notification erases from orphans_. The list
    // is moved out first so that the loop does not walk a vector that is being changed.
    std::vector<TComponent*> orphans = std::move(orphans_);
    orphans_.clear();
    for (TComponent* orphan : orphans) delete orphan;
  }
  TEngineObjectLink* For(TPersistent* target, TComponent* lifetime) {
    auto found = links_.find(target);
    if (found != links_.end()) return found->second.get();
    auto* link = links_.emplace(target, std::make_unique<TEngineObjectLink>(target)).first->second.get();
    auto& owned = byLifetime_[lifetime];
    // Only the first link of a group asks for notification. A node linked itself and through its
    // Position makes one request, and both links go together.
    if (owned.empty() && lifetime != this) lifetime->FreeNotification(this);
    owned.push_back(target);
    return link;
  }
  void KeepOrphan(TComponent* component) { orphans_.push_back(component); }

protected:
  void Notification(TComponent* component, TOperation operation) override {
    if (operation == opRemove) {
      auto found = byLifetime_.find(component);
      if (found != byLifetime_.end()) {
        for (TPersistent* target : found->second) links_.erase(target);
        byLifetime_.erase(found);
      }
      // A component freed early must leave the list, or the destructor would delete it a second
      // time.
      std::erase(orphans_, component);
    }
    TComponent::Notification(component, operation);
  }

private:
  std::unordered_map<TPersistent*, std::unique_ptr<TEngineObjectLink>> links_;
  std::map<TComponent*, std::vector<TPersistent*>> byLifetime_;
  std::vector<TComponent*> orphans_;
};

TLinkRegistry& Registry() {
  static TLinkRegistry registry;
  return registry;
}

}  // namespace

TEngineObjectLink* TEngineObjectLink::For(TPersistent* target, TComponent* lifetime) {
  if (!target) return nullptr;
  return Registry().For(target, lifetime);
}

const THostClass& TEngineObjectLink::HostClass() const { return HostClassOf(target_->ClassType()); }

TPersistent* CheckHostObject(TExternalObject* hostObject, const TClassInfo* engineClass) {
  // The cast also gives null for a null host object, so nil and foreign objects end in the same
  // error.
  auto* link = dynamic_cast<TEngineObjectLink*>(hostObject);
  if (!link || !link->Target()->InheritsFrom(engineClass)) throw Exception("Invalid external object.");
  return link->Target();
}

void KeepOwnerlessComponent(TComponent* component) {
  Registry().KeepOrphan(component);
  component->FreeNotification(&Registry());
}

}  // namespace kv
