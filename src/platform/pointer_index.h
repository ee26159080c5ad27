// TPointerIndex: a map from pointers to positions held in one flat array, for the indexes of long
// lists that items join and leave one at a time.
//
// A node-based hash map allocates a block per entry and reaches an entry through a bucket and a
// node; here adding or dropping an entry allocates nothing (beyond growing the array) and a
// look-up reads one run of neighbouring slots. Slots are probed linearly from the pointer's
// Fibonacci hash; an entry taken out pulls the later entries of its run back, so no tombstones are
// left behind and a look-up's run stays as short as the load allows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv {

template <class T>
class TPointerIndex {
public:
  size_t size() const { return count_; }

  // The position stored for `key`; nullptr when it has none.
  size_t* Find(const T* key) {
    if (count_ == 0 || !key) return nullptr;
    for (size_t i = Home(key);; i = Next(i)) {
      if (slots_[i].Key == key) return &slots_[i].Value;
      if (!slots_[i].Key) return nullptr;
    }
  }
  const size_t* Find(const T* key) const { return const_cast<TPointerIndex*>(this)->Find(key); }
  bool Contains(const T* key) const { return Find(key) != nullptr; }

  // Stores `value` for `key` (not null), adding the key or replacing its value.
  void Set(const T* key, size_t value) {
    if (size_t* found = Find(key)) {
      *found = value;
      return;
    }
    if (2 * (count_ + 1) > slots_.size()) Grow(count_ + 1);
    size_t i = Home(key);
    while (slots_[i].Key) i = Next(i);
    slots_[i] = {key, value};
    ++count_;
  }

  // Takes `key` out, handing its position to `value` when given; false when it was not there.
  bool Erase(const T* key, size_t* value = nullptr) {
    if (count_ == 0 || !key) return false;
    size_t hole = Home(key);
    while (slots_[hole].Key != key) {
      if (!slots_[hole].Key) return false;
      hole = Next(hole);
    }
    if (value) *value = slots_[hole].Value;
    // Backward shift: each later entry of the run whose home does not lie between the hole and
    // itself moves into the hole, so that every entry stays reachable from its home.
    for (size_t i = Next(hole); slots_[i].Key; i = Next(i)) {
      const size_t home = Home(slots_[i].Key);
      const bool stays = hole < i ? (hole < home && home <= i) : (hole < home || home <= i);
      if (stays) continue;
      slots_[hole] = slots_[i];
      hole = i;
    }
    slots_[hole] = {};
    --count_;
    return true;
  }

  // Room for `count` entries without growing again.
  void Reserve(size_t count) {
    if (2 * count > slots_.size()) Grow(count);
  }

private:
  struct TSlot {
    const T* Key = nullptr;
    size_t Value = 0;
  };

  size_t Home(const T* key) const {
    return size_t((uint64_t(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  size_t Next(size_t i) const { return (i + 1) & (slots_.size() - 1); }

  // Rehashes into the smallest power-of-two table that keeps `count` entries at most half full.
  void Grow(size_t count) {
    size_t size = 16;
    unsigned bits = 4;
    while (size < 2 * count) size *= 2, ++bits;
    std::vector<TSlot> old(size);
    old.swap(slots_);
    shift_ = 64 - bits;
    for (const TSlot& slot : old) {
      if (!slot.Key) continue;
      size_t i = Home(slot.Key);
      while (slots_[i].Key) i = Next(i);
      slots_[i] = slot;
    }
  }

  std::vector<TSlot> slots_;  // empty or a power of two long
  size_t count_ = 0;
  unsigned shift_ = 64;
};

}  // namespace kv
