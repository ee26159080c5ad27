// The registry of published properties, by host class.
#include "script/published_properties.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/text_utils.h"

namespace kv {

namespace {

// Holds in one process-wide table, keyed by the address of the host class, what each class
// published for itself. Inheritance is worked out at each query, by walking the Parent chain under
// the lock. The pointers handed out lead into the stored lists and are used after the lock is
// released, so they hold only until the same class publishes again.
struct TRegistry {
  std::mutex lock;
  std::map<const THostClass*, std::vector<TPublishedProperty>> byClass;
};

TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

// The class's own list; nullptr when it publishes none. The caller holds the lock.
const std::vector<TPublishedProperty>* OwnProperties(TRegistry& registry, const THostClass& cls) {
  auto found = registry.byClass.find(&cls);
  return found == registry.byClass.end() ? nullptr : &found->second;
}

}  // namespace

void PublishProperties(const THostClass& cls, std::vector<TPublishedProperty> properties) {
  TRegistry& registry = Registry();
  std::lock_guard guard(registry.lock);
  registry.byClass[&cls] = std::move(properties);
}

bool HasPublishedProperties(const THostClass& cls) {
  TRegistry& registry = Registry();
  std::lock_guard guard(registry.lock);
  // A class that published an empty list still counts as publishing.
  for (const THostClass* c = &cls; c; c = c->Parent)
    if (OwnProperties(registry, *c)) return true;
  return false;
}

std::vector<const TPublishedProperty*> PublishedPropertiesOf(const THostClass& cls) {
  TRegistry& registry = Registry();
  std::lock_guard guard(registry.lock);
  std::vector<const THostClass*> chain;
  for (const THostClass* c = &cls; c; c = c->Parent) chain.push_back(c);
  std::vector<const TPublishedProperty*> result;
  // Root first, so a descendant's redeclaration finds its ancestor's entry to replace: with Name,
  // Color at the root and Color, Size below, the result is Name, the lower Color, Size.
  for (auto c = chain.rbegin(); c != chain.rend(); ++c) {
    const std::vector<TPublishedProperty>* own = OwnProperties(registry, **c);
    if (!own) continue;
    for (const TPublishedProperty& property : *own) {
      // A redeclared property keeps its ancestor's place and takes the descendant's access.
      auto same = std::find_if(result.begin(), result.end(),
                               [&](const TPublishedProperty* p) { return SameText(p->Name, property.Name); });
      if (same != result.end()) *same = &property;
      else result.push_back(&property);
    }
  }
  return result;
}

const TPublishedProperty* FindPublishedProperty(const THostClass& cls, std::string_view name) {
  TRegistry& registry = Registry();
  std::lock_guard guard(registry.lock);
  // Nearest class first, so a redeclared property hides its ancestor's, as in
  // PublishedPropertiesOf.
  for (const THostClass* c = &cls; c; c = c->Parent)
    if (const std::vector<TPublishedProperty>* own = OwnProperties(registry, *c))
      for (const TPublishedProperty& property : *own)
        if (SameText(property.Name, name)) return &property;
  return nullptr;
}

}  // namespace kv
