// Manager registry.
#include "core/persist/manager_registry.h"

#include <algorithm>
#include <vector>

namespace kv {

namespace {
std::vector<TComponent*>& Registry() {
  // Built on the first call, so a manager registered during static initialisation finds it ready.
  // The pointers are not owned: a manager must be removed before it is destroyed, since searches
  // dereference every entry they pass.
  static std::vector<TComponent*> managers;
  return managers;
}
}  // namespace

void AddManagerToRegistry(TComponent* manager) {
  auto& managers = Registry();
  if (std::find(managers.begin(), managers.end(), manager) == managers.end())
    managers.push_back(manager);
}

void RemoveManagerFromRegistry(TComponent* manager) { std::erase(Registry(), manager); }

TComponent* FindRegisteredManager(const TClassInfo* managerClass, std::string_view name) {
  // Registration order decides between managers of equal name.
  for (TComponent* manager : Registry())
    if (manager->InheritsFrom(managerClass) && manager->Name() == name) return manager;
  return nullptr;
}

}  // namespace kv
