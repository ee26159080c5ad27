// Engine objects inside script objects. Engine objects (components, coordinates) are not host
// objects of the script engine, so each one that a script reaches gets one link that stands for it.
// A link lives as long as its engine object: when the component it belongs to is freed, the link
// goes too, and a script that still holds it gets "Invalid external object." instead of a dangling
// access. Script objects never own the engine object behind them.
#pragma once
#include "platform/component.h"
#include "script/program_info.h"

namespace kv {

class TEngineObjectLink : public TExternalObject {
public:
  // The link of `target` (made on first use); none for none. `lifetime` is the component whose
  // destruction ends the target: the target itself when it is a component, else its owner.
  static TEngineObjectLink* For(TPersistent* target, TComponent* lifetime);
  static TEngineObjectLink* For(TComponent* target) { return For(target, target); }
  // The script-visible class chain mirrors the engine class of the target, so a script class is
  // found for it by name (TGLCube finds TGLBaseSceneObject, then TComponent).
  const THostClass& HostClass() const override;
  TPersistent* Target() const { return target_; }

  explicit TEngineObjectLink(TPersistent* target) : target_(target) {}

private:
  TPersistent* target_;
};

// The engine object behind `hostObject` when it is of class `engineClass` or derived from it;
// raises "Invalid external object." otherwise (no host object, a freed or a foreign one).
TPersistent* CheckHostObject(TExternalObject* hostObject, const TClassInfo* engineClass);
template <class T>
T& HostAs(TExternalObject* hostObject) {
  return static_cast<T&>(*CheckHostObject(hostObject, T::StaticClass()));
}
// A method handler working on Self's engine object, checked to be a T.
template <class T, class F>
TMethodEvalEvent OnHost(F f) {
  return [f](TProgramInfo& info, TExternalObject* obj) { f(info, HostAs<T>(obj)); };
}
// The engine object behind `hostObject` if it is a T, else none (no check raises).
template <class T>
T* EngineObjectAs(TExternalObject* hostObject) {
  auto* link = dynamic_cast<TEngineObjectLink*>(hostObject);
  return link ? dynamic_cast<T*>(link->Target()) : nullptr;
}

// Keeps a component that a script made without owner until the process ends: nothing else would
// free it, and the script object must not.
void KeepOwnerlessComponent(TComponent* component);

}  // namespace kv
