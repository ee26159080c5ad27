#include "scriptlib/global_vars.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/exceptions.h"

namespace kv::lib {

namespace {
struct TGlobalVar {
  std::string Name;
  TVariant Value;
};

// Entries in the order of their creation under one lock; a game holds a few dozen, so a walk is
// as fast as a hash and keeps the order.
struct TGlobalStore {
  std::mutex Lock;
  std::vector<TGlobalVar> Vars;

  TGlobalVar* Find(std::string_view name) {
    for (TGlobalVar& var : Vars)
      if (var.Name == name) return &var;
    return nullptr;
  }
};

TGlobalStore& Store() {
  static TGlobalStore store;  // emptied and freed at process end
  return store;
}
}  // namespace

TVariant ReadGlobalVar(std::string_view name, const TVariant& def) {
  TGlobalStore& store = Store();
  std::lock_guard guard(store.Lock);
  TGlobalVar* var = store.Find(name);
  return var ? var->Value : def;
}

void WriteGlobalVar(std::string_view name, const TVariant& value) {
  if (value.IsObject()) throw Exception("Global variables cannot hold objects");
  TGlobalStore& store = Store();
  std::lock_guard guard(store.Lock);
  if (TGlobalVar* var = store.Find(name)) {
    var->Value = value;
    return;
  }
  store.Vars.push_back({std::string(name), value});
}

void CleanupGlobalVars() {
  TGlobalStore& store = Store();
  std::lock_guard guard(store.Lock);
  store.Vars.clear();
}

}  // namespace kv::lib
