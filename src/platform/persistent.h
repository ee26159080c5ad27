// The persistent base: objects that can be copied from one another and named by a path.
#pragma once
#include <string>

#include "platform/class_registry.h"

namespace kv {

class TFiler;

// Base of objects that copy themselves from a source of a compatible class (Assign) and that
// know their owner and their name path (used in messages and stream references).
class TPersistent : public TObject {
  KV_CLASS(TPersistent)
public:
  // Copies `source` into this object. Classes override it for the sources they take; in the base
  // the source is asked to copy itself into this (AssignTo), and a source nobody knows raises
  // EConvertError "Cannot assign a <source class> to a <this class>" ("nil" for no source).
  virtual void Assign(const TPersistent* source);
  // The object this one belongs to, nullptr when none.
  virtual TPersistent* GetOwner() const { return nullptr; }
  // The class name, preceded by the owner's name path and a dot when the owner has one.
  virtual std::string GetNamePath() const;
  // Lists the binary properties the object streams under its own names (platform/binary_properties.h);
  // overrides call the inherited one first. None here.
  virtual void DefineProperties(TFiler& filer) { (void)filer; }

protected:
  // Copies this object into `dest`; the base knows no destination and raises the assign error.
  virtual void AssignTo(TPersistent* dest) const;
  // Raises the assign error for `source` (which may be nullptr) into this object.
  [[noreturn]] void AssignError(const TPersistent* source) const;
};

}  // namespace kv
