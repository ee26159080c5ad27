// Host objects that scripts may hold, and the checked handle through which script objects reach them.
#pragma once
#include <memory>

#include "platform/exceptions.h"

namespace kv {

// The name and ancestry of a host class, as a wrapped object's script class is found from them.
struct THostClass {
  const char* Name;
  const THostClass* Parent;  // none for the root
};

// Base of every host object a script object can wrap. Freeing the object invalidates every
// handle to it: a script that still holds it gets "Invalid external object.", never a dangling
// access.
class TExternalObject {
public:
  TExternalObject() = default;
  TExternalObject(const TExternalObject&) = delete;
  TExternalObject& operator=(const TExternalObject&) = delete;
  virtual ~TExternalObject() {
    if (handle_) *handle_ = nullptr;
  }
  static const THostClass& StaticHostClass() {
    static const THostClass root{"TObject", nullptr};
    return root;
  }
  // The object's own class; KV_HOST_CLASS declares it.
  virtual const THostClass& HostClass() const { return StaticHostClass(); }
  // The shared cell that names this object while it lives (made on first use).
  const std::shared_ptr<TExternalObject*>& Handle() {
    if (!handle_) handle_ = std::make_shared<TExternalObject*>(this);
    return handle_;
  }
  // Set by host code that keeps ownership of the object: automatic destruction on the script
  // side (AutoDestroyExternalObject) then leaves it alone.
  bool HostOwned = false;

private:
  std::shared_ptr<TExternalObject*> handle_;
};

// Inside a class derived from TExternalObject (directly or not): names the class for scripts.
#define KV_HOST_CLASS(Name, Parent)                                                     \
  static const ::kv::THostClass& StaticHostClass() {                                    \
    static const ::kv::THostClass cls{#Name, &Parent::StaticHostClass()};               \
    return cls;                                                                         \
  }                                                                                     \
  const ::kv::THostClass& HostClass() const override { return StaticHostClass(); }

// A weak, checked reference to a host object: empty, alive, or gone.
class TExternalRef {
public:
  TExternalRef() = default;
  explicit TExternalRef(TExternalObject* obj) {
    if (obj) cell_ = obj->Handle();
  }
  bool IsEmpty() const { return !cell_; }
  // The object; none when empty. Fails with "Invalid external object." when it was freed.
  TExternalObject* Get() const {
    if (!cell_) return nullptr;
    if (!*cell_) throw Exception("Invalid external object.");
    return *cell_;
  }
  // The object, or none when empty or freed.
  TExternalObject* Peek() const { return cell_ ? *cell_ : nullptr; }

private:
  std::shared_ptr<TExternalObject*> cell_;
};

}  // namespace kv
