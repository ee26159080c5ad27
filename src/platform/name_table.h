// TNameTable: objects found by their Name(), ignoring ASCII letter case, through one flat array of
// (name hash, object) slots (a TProbeTable).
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

#include "platform/probe_table.h"
#include "platform/text_utils.h"

namespace kv {

template <class T>
class TNameTable {
public:
  size_t size() const { return table_.size(); }

  // Calls `visit` with each object named `name` until it returns false.
  template <class TVisit>
  void ForEachNamed(std::string_view name, TVisit&& visit) const {
    const uint64_t hash = HashOf(name);
    table_.FindIf(hash, [&](const TSlot& slot) {
      return slot.Hash == hash && SameText(slot.Key->Name(), name) && !visit(slot.Key);
    });
  }
  // An object named `name`; nullptr for none.
  T* Find(std::string_view name) const {
    T* found = nullptr;
    ForEachNamed(name, [&](T* object) { return !(found = object); });
    return found;
  }

  // Room for `count` objects without growing again.
  void Reserve(size_t count) { table_.Reserve(count); }
  // Adds `object` under its name (an unnamed object is not added).
  void Add(T* object) {
    if (!object->Name().empty()) table_.Insert({HashOf(object->Name()), object});
  }
  // Drops `object`, found under its name; false when it is not there.
  bool Remove(const T* object) {
    if (object->Name().empty()) return false;
    TSlot* slot = table_.FindIf(HashOf(object->Name()), [object](const TSlot& s) { return s.Key == object; });
    if (!slot) return false;
    table_.Remove(slot);
    return true;
  }

  // Drops every object `goes(object)` picks (asked once per entry) in one pass over the table:
  // for many at once, far cheaper than one Remove each. The names are not read again.
  template <class TGoes>
  void RemoveIf(TGoes&& goes) {
    table_.RemoveIf([&](const TSlot& slot) { return goes(slot.Key); });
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
    T* Key = nullptr;
  };

  TProbeTable<TSlot> table_;
};

}  // namespace kv
