// TLibMaterialNames: the library materials of a collection found by their exact name.
//
// One flat array of (name hash, material) slots, one slot per name (a TProbeTable): a material
// costs its slot and no allocation of its own, and the name is not copied (a slot reads its
// material's name). Names are unique except while a library loads; the later holders of a shared
// name, in collection order, are kept aside, so the slot stays with the first.
#pragma once
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/probe_table.h"

namespace kv {

class TGLLibMaterial;
class TGLLibMaterials;

class TLibMaterialNames {
public:
  // The first material of exactly that name in collection order; nullptr when none.
  TGLLibMaterial* Find(std::string_view name) const;
  // Enters a material of `collection` under its current name.
  void Enter(TGLLibMaterial* material, const TGLLibMaterials& collection);
  // Takes `material` out from under `name` (its name until now).
  void Remove(TGLLibMaterial* material, std::string_view name);

private:
  struct TSlot {
    uint64_t Hash = 0;
    TGLLibMaterial* Key = nullptr;  // the first holder of the name
  };
  static uint64_t HashOf(std::string_view name);

  TProbeTable<TSlot> slots_;
  // Per first holder of a shared name, the later holders in collection order.
  std::unordered_map<const TGLLibMaterial*, std::vector<TGLLibMaterial*>> laterHolders_;
};

}  // namespace kv
