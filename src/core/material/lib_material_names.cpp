// TLibMaterialNames.
#include "core/material/lib_material_names.h"

#include <algorithm>
#include <utility>

#include "core/material/lib_material.h"

namespace kv {

uint64_t TLibMaterialNames::HashOf(std::string_view name) {
  // FNV-1a, then a final mix so that the low bits, which pick the slot, depend on every byte.
  uint64_t hash = 14695981039346656037ull;
  for (char c : name) hash = (hash ^ uint8_t(c)) * 1099511628211ull;
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdull;
  return hash ^ (hash >> 33);
}

TGLLibMaterial* TLibMaterialNames::Find(std::string_view name) const {
  const TSlot* slot = slots_.FindIf(HashOf(name), [name](const TSlot& s) { return s.Key->Name() == name; });
  return slot ? slot->Key : nullptr;
}

void TLibMaterialNames::Enter(TGLLibMaterial* material, const TGLLibMaterials& collection) {
  const uint64_t hash = HashOf(material->Name());
  TSlot* slot = slots_.FindIf(hash, [material](const TSlot& s) { return s.Key->Name() == material->Name(); });
  if (!slot) return slots_.Insert({hash, material});
  // A name held twice (while a library loads): the holders stay in collection order.
  std::vector<TGLLibMaterial*>& later = laterHolders_[slot->Key];
  if (material == collection.MaterialAt(collection.Count() - 1)) return later.push_back(material);
  const int index = collection.IndexOf(material);
  if (collection.IndexOf(slot->Key) > index) {
    later.insert(later.begin(), std::exchange(slot->Key, material));
    std::vector<TGLLibMaterial*> moved = std::move(later);
    laterHolders_.erase(moved.front());
    laterHolders_[material] = std::move(moved);
    return;
  }
  later.insert(std::find_if(later.begin(), later.end(),
                            [&](const TGLLibMaterial* other) { return collection.IndexOf(other) > index; }),
               material);
}

void TLibMaterialNames::Remove(TGLLibMaterial* material, std::string_view name) {
  // The material may hold another name already: its slot is the one it heads, or the one whose
  // first holder still bears the name.
  TSlot* slot = slots_.FindIf(HashOf(name), [&](const TSlot& s) { return s.Key == material || s.Key->Name() == name; });
  if (!slot) return;
  const auto shared = laterHolders_.find(slot->Key);
  if (slot->Key != material) {
    if (shared == laterHolders_.end()) return;
    std::vector<TGLLibMaterial*>& later = shared->second;
    later.erase(std::remove(later.begin(), later.end(), material), later.end());
    if (later.empty()) laterHolders_.erase(shared);
    return;
  }
  if (shared == laterHolders_.end()) return slots_.Remove(slot);
  // The next holder heads the name.
  std::vector<TGLLibMaterial*> later = std::move(shared->second);
  laterHolders_.erase(shared);
  slot->Key = later.front();
  later.erase(later.begin());
  if (!later.empty()) laterHolders_[slot->Key] = std::move(later);
}

}  // namespace kv
