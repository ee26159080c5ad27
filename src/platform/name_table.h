// TNameTable: objects found by their Name(), ignoring ASCII letter case, through one flat array of
// (name hash, object) slots.
//
// A table keyed by copies of the names allocates a key and a node per object and reads a bucket, a
// node and the key on each look-up. Here adding or dropping an object allocates nothing beyond
// growing the array, and a look-up compares a name only where the stored hash already matches.
// The table reads each object's name when it adds, finds or drops it, so an object's name must not
// change while the object is in the table (drop it first, rename it, add it again). Several
// objects may share a name; they are met in no particular order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/text_utils.h"

namespace kv {

template <class T>
class TNameTable {
public:
  size_t size() const { return count_; }

  // Calls `visit` with each object named `name` until it returns false.
  template <class TVisit>
  void ForEachNamed(std::string_view name, TVisit&& visit) const {
    if (count_ == 0) return;
    const uint64_t hash = HashOf(name);
    for (size_t i = size_t(hash) & Mask(); slots_[i].Object; i = Next(i))
      if (slots_[i].Hash == hash && SameText(slots_[i].Object->Name(), name) && !visit(slots_[i].Object)) return;
  }
  // An object named `name`; nullptr for none.
  T* Find(std::string_view name) const {
    T* found = nullptr;
    ForEachNamed(name, [&](T* object) { return !(found = object); });
    return found;
  }

  // Adds `object` under its name (an unnamed object is not added).
  void Add(T* object) {
    if (object->Name().empty()) return;
    if (2 * (count_ + 1) > slots_.size()) Grow(count_ + 1);
    const uint64_t hash = HashOf(object->Name());
    size_t i = size_t(hash) & Mask();
    while (slots_[i].Object) i = Next(i);
    slots_[i] = {hash, object};
    ++count_;
  }
  // Drops `object`, found under its name; false when it is not there.
  bool Remove(const T* object) {
    if (count_ == 0 || object->Name().empty()) return false;
    for (size_t i = size_t(HashOf(object->Name())) & Mask(); slots_[i].Object; i = Next(i))
      if (slots_[i].Object == object) {
        RemoveAt(i);
        return true;
      }
    return false;
  }
  // FNV-1a over the ASCII-upper-cased name, then a final mix so that the low bits, which pick the
  // slot, depend on every character.
  static uint64_t HashOf(std::string_view name) {
    uint64_t hash = 14695981039346656037ull;
    for (char c : name) {
      if (c >= 'a' && c <= 'z') c = char(c - 32);  // as UpCase, which SameText compares through
      hash = (hash ^ uint8_t(c)) * 1099511628211ull;
    }
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    return hash ^ (hash >> 33);
  }

private:
  struct TSlot {
    uint64_t Hash = 0;
    T* Object = nullptr;
  };

  size_t Mask() const { return slots_.size() - 1; }
  size_t Next(size_t i) const { return (i + 1) & Mask(); }

  // Empties slot `hole`, pulling back each later entry of its run whose home does not lie between
  // the hole and itself, so that every entry stays reachable from its home without tombstones.
  void RemoveAt(size_t hole) {
    for (size_t i = Next(hole); slots_[i].Object; i = Next(i)) {
      const size_t home = size_t(slots_[i].Hash) & Mask();
      const bool stays = hole < i ? (hole < home && home <= i) : (hole < home || home <= i);
      if (stays) continue;
      slots_[hole] = slots_[i];
      hole = i;
    }
    slots_[hole] = {};
    --count_;
  }

  // Rehashes into the smallest power-of-two table that keeps `count` entries at most half full.
  void Grow(size_t count) {
    size_t size = 16;
    while (size < 2 * count) size *= 2;
    std::vector<TSlot> old(size);
    old.swap(slots_);
    for (const TSlot& slot : old) {
      if (!slot.Object) continue;
      size_t i = size_t(slot.Hash) & Mask();
      while (slots_[i].Object) i = Next(i);
      slots_[i] = slot;
    }
  }

  std::vector<TSlot> slots_;  // empty or a power of two long
  size_t count_ = 0;
};

}  // namespace kv
