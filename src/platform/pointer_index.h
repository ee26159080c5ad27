// TPointerIndex: a map from pointers to positions held in one flat array (a TProbeTable), for the
// indexes of long lists that items join and leave one at a time.
//
// A node-based hash map allocates a block per entry and reaches an entry through a bucket and a
// node; here adding or dropping an entry allocates nothing (beyond growing the array) and a
// look-up reads one run of neighbouring slots.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/probe_table.h"

namespace kv {

template <class T>
class TPointerIndex {
public:
  size_t size() const { return table_.size(); }

  // The position stored for `key`; nullptr when it has none.
  size_t* Find(const T* key) {
    TSlot* slot = SlotOf(key);
    return slot ? &slot->Value : nullptr;
  }
  const size_t* Find(const T* key) const { return const_cast<TPointerIndex*>(this)->Find(key); }
  bool Contains(const T* key) const { return Find(key) != nullptr; }

  // Stores `value` for `key` (not null), adding the key or replacing its value.
  void Set(const T* key, size_t value) {
    if (size_t* found = Find(key))
      *found = value;
    else
      table_.Insert({key, value});
  }

  // Takes `key` out, handing its position to `value` when given; false when it was not there.
  bool Erase(const T* key, size_t* value = nullptr) {
    TSlot* slot = SlotOf(key);
    if (!slot) return false;
    if (value) *value = slot->Value;
    table_.Remove(slot);
    return true;
  }

  // Room for `count` entries without growing again.
  void Reserve(size_t count) { table_.Reserve(count); }

private:
  // Fibonacci hashing: the multiplication spreads the pointer's bits, the shift keeps the best mixed.
  static uint64_t HashOf(const T* key) {
    return (uint64_t(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull) >> 20;
  }
  // Compact: the hash is one multiplication of the key away, so the slot does not keep it.
  struct TSlot {
    const T* Key = nullptr;
    size_t Value = 0;
    static uint64_t HashOf(const TSlot& slot) { return TPointerIndex::HashOf(slot.Key); }
  };
  TSlot* SlotOf(const T* key) {
    if (!key) return nullptr;
    return table_.FindIf(HashOf(key), [key](const TSlot& slot) { return slot.Key == key; });
  }

  TProbeTable<TSlot> table_;
};

}  // namespace kv
