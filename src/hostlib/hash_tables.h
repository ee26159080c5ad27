// Chained hash tables from a string or integer key to a script object, behind the script classes
// THashtable, TIntegerHashtable and TStringHashtable. A table keeps every entry it is given:
// putting a key twice adds a second entry, and lookups find the one nearest the chain's head.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/external_object.h"
#include "script/variant.h"

namespace kv {

// Hash of a string key: only its first three characters count, upper-cased by the Windows-1252
// mapping; always 1..2047.
int32_t StringKeyHash(std::string_view key);
// Equality of string keys: ASCII letters compare ignoring case, every other character exactly.
bool StringKeysEqual(std::string_view a, std::string_view b);

// What the script class THashtable sees of either table.
class THashTable : public TExternalObject {
public:
  int32_t Size() const { return size_; }          // entries, duplicates of a key included
  int32_t Capacity() const { return capacity_; }  // buckets
  int32_t Threshold() const { return threshold_; }
  virtual void Clear() = 0;

protected:
  // Raises Exception "Invalid InitCapacity: %d" (below 1 or above 536870910), then
  // "Invalid LoadFactor: %d" (below 0 or above 100).
  THashTable(int32_t initCapacity, int32_t loadFactor);
  // The bucket of a hash code: its remainder modulo the capacity, taken into 0..Capacity-1 for
  // negative codes too.
  int32_t BucketOf(int32_t hash) const;
  int32_t size_ = 0, capacity_ = 0, threshold_ = 0, loadFactor_ = 0;
};

// A table over keys of type TKey (std::string or int32_t).
template <class TKey>
class TKeyedHashTable final : public THashTable {
public:
  TKeyedHashTable(int32_t initCapacity = 256, int32_t loadFactor = 75);
  ~TKeyedHashTable() override;
  void Put(const TKey& key, TVariant value);  // adds; an earlier entry of the key stays
  TVariant Get(const TKey& key) const;        // empty when none
  bool HasKey(const TKey& key) const { return Lookup(key) != nullptr; }
  TVariant RemoveKey(const TKey& key);  // removes the entry Get finds; empty when none
  void Clear() override;

private:
  struct TItem {
    TKey Key;
    TVariant Value;
    TItem* Next;
  };
  TItem* Lookup(const TKey& key) const;
  void Rehash(int32_t newCapacity);
  std::vector<TItem*> buckets_;
};

using TStringHashTable = TKeyedHashTable<std::string>;
using TIntegerHashTable = TKeyedHashTable<int32_t>;

}  // namespace kv
