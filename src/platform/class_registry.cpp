/*
 * Keeps one process-wide list of class records and answers lookups by name or by base class.
 * KV_REGISTER_CLASS adds records from static initialisers through RegisterClass, and every access
 * to the list holds the same mutex.
 */
#include "platform/class_registry.h"

#include <algorithm>
#include <mutex>

#include "platform/exceptions.h"
#include "platform/text_utils.h"

namespace kv {

// Compares records by address, which works because StaticClass returns the same static record on
// each call. A null `other` gives false, as the walk ends before comparing it.
bool TClassInfo::InheritsFrom(const TClassInfo* other) const {
  for (const TClassInfo* c = this; c; c = c->Parent)
    if (c == other) return true;
  return false;
}

const TClassInfo* TObject::StaticClass() {
  static const TClassInfo info{"TObject", nullptr, nullptr};
  return &info;
}

namespace {
// Function-local so that registration from other translation units' static initialisers is safe.
std::vector<const TClassInfo*>& Registry() {
  static std::vector<const TClassInfo*> classes;
  return classes;
}
std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}
}  // namespace

void RegisterClass(const TClassInfo* info) {
  std::lock_guard guard(RegistryLock());
  auto& classes = Registry();
  // Duplicates are judged by address: two records sharing a name both stay, and GetClass returns
  // the earlier one.
  if (std::find(classes.begin(), classes.end(), info) == classes.end()) classes.push_back(info);
}

const TClassInfo* GetClass(std::string_view name) {
  std::lock_guard guard(RegistryLock());
  for (const TClassInfo* c : Registry())
    if (SameText(c->Name, name)) return c;
  return nullptr;
}

const TClassInfo* FindClass(std::string_view name) {
  if (const TClassInfo* c = GetClass(name)) return c;
  throw EClassNotFound("Class " + std::string(name) + " not found");
}

std::vector<const TClassInfo*> RegisteredClassesOf(const TClassInfo* base) {
  std::lock_guard guard(RegistryLock());
  std::vector<const TClassInfo*> result;
  for (const TClassInfo* c : Registry())
    if (c->InheritsFrom(base)) result.push_back(c);
  return result;
}

}  // namespace kv
