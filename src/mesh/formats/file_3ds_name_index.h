// An index of the names of a 3DS load (objects, motions, materials): names to values in one block.
#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text_utils.h"

namespace kv {

// Names to values, keeping the first value given for each name, in one block probed in place: a
// load's few dozen names cost no allocation each. The names are views of strings that outlive the
// index; with `foldCase` they compare without regard to ASCII case.
template <class V>
class T3DSNameIndex {
public:
  explicit T3DSNameIndex(bool foldCase) : fold_(foldCase) {}
  // Room for n names without growing.
  void Reserve(size_t n) {
    if (2 * n > slots_.size()) Rehash(std::bit_ceil(std::max<size_t>(2 * n, 16)));
  }
  // Adds the name with its value unless the name is there; true when added.
  bool Add(std::string_view name, V value) {
    Reserve(count_ + 1);
    TSlot& slot = SlotOf(name);
    if (slot.used) return false;
    slot = {name, value, true};
    ++count_;
    return true;
  }
  // The value of the name, or `none`.
  V Find(std::string_view name, V none) const {
    if (slots_.empty()) return none;
    const TSlot& slot = const_cast<T3DSNameIndex*>(this)->SlotOf(name);
    return slot.used ? slot.value : none;
  }

private:
  struct TSlot {
    std::string_view name;
    V value{};
    bool used = false;
  };
  size_t Hash(std::string_view name) const {  // FNV-1a
    uint64_t h = 14695981039346656037ull;
    if (fold_)
      for (char c : name) h = (h ^ uint8_t(LowCase(c))) * 1099511628211ull;
    else
      for (char c : name) h = (h ^ uint8_t(c)) * 1099511628211ull;
    return size_t(h ^ (h >> 29));
  }
  // Names found are most often spelt alike: the bytes are compared first.
  bool Same(std::string_view a, std::string_view b) const {
    if (a == b) return true;
    if (!fold_ || a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (LowCase(a[i]) != LowCase(b[i])) return false;
    return true;
  }
  // The name's slot, or the free slot where it would go.
  TSlot& SlotOf(std::string_view name) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = Hash(name) & mask;; i = (i + 1) & mask)
      if (!slots_[i].used || Same(slots_[i].name, name)) return slots_[i];
  }
  void Rehash(size_t size) {
    std::vector<TSlot> old = std::exchange(slots_, std::vector<TSlot>(size));
    for (const TSlot& slot : old)
      if (slot.used) SlotOf(slot.name) = slot;
  }
  std::vector<TSlot> slots_;  // a power of two, at most half used
  size_t count_ = 0;
  bool fold_;
};

}  // namespace kv
