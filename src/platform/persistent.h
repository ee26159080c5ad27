// The persistent base: objects that can be copied from one another and named by a path.
#pragma once
#include <cstdint>
#include <string>

#include "platform/class_registry.h"

namespace kv {

class TFiler;

// What an owned part tells its owner through TPersistent::PartChanged.
enum class TPartChange : uint8_t {
  Content,      // the part's values changed
  Coordinates,  // a coordinates part changed: owners placed by it place themselves again
  Appearance,   // a colour the owner may have compiled into its geometry changed
  Mapping,      // a texture's mapping changed: owners rebuild their texture coordinates
};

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
  // The one hook through which owned parts (colours, coordinates, textures, materials...) report a
  // change to their owner, so a part needs to know no more of its owner than this class. Owners
  // that track their parts override it; the base ignores it.
  virtual void PartChanged(TObject* part, TPartChange change) {
    (void)part;
    (void)change;
  }

protected:
  // Copies this object into `dest`; the base knows no destination and raises the assign error.
  virtual void AssignTo(TPersistent* dest) const;
  // Raises the assign error for `source` (which may be nullptr) into this object.
  [[noreturn]] void AssignError(const TPersistent* source) const;
};

}  // namespace kv
