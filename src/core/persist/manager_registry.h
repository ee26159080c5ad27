// The process-wide registry of manager components (collision, sound, effect managers), which the
// components that use them find by class and name.
#pragma once
#include <string_view>

#include "platform/component.h"

namespace kv {

// Adds the manager unless it is registered already.
void AddManagerToRegistry(TComponent* manager);
void RemoveManagerFromRegistry(TComponent* manager);
// The first registered manager of the class (or a descendant) whose name equals `name` exactly
// (letter case counts); nullptr when none.
TComponent* FindRegisteredManager(const TClassInfo* managerClass, std::string_view name);

}  // namespace kv
