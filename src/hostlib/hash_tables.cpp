/*
 * Keeps variants under text or integer keys in buckets of singly linked items, which the table
 * owns and deletes. Put, Lookup and RemoveKey reach a chain the same way: KeyHash on the key, then
 * BucketOf for the index under the current capacity_. Rehash builds the first buckets as well as
 * the larger ones made when Put passes threshold_. Put does not look for an equal key, so a
 * repeated key gets a further item.
 */
#include "hostlib/hash_tables.h"

#include <array>

#include "platform/text_utils.h"
#include "scriptlib/string_ops.h"

namespace kv {

// Only the first three characters count, folded to upper case, so "CUSTOMER" and "custard"
// collide. Each is mixed in as two 4-bit halves: "A" (65) takes h from 0 to 128, then to 520. A
// zero result is replaced by 1 to 8 from the length, which gives 1 for an empty key.
int32_t StringKeyHash(std::string_view key) {
  static const auto upper = [] {
    std::array<unsigned char, 256> map{};
    for (int c = 0; c < 256; ++c) map[c] = static_cast<unsigned char>(strops::AnsiUpperCase(std::string(1, char(c)))[0]);
    return map;
  }();
  uint32_t h = 0;
  for (size_t i = 0; i < key.size() && i < 3; ++i) {
    uint32_t u = upper[static_cast<unsigned char>(key[i])];
    h = (h >> 4) ^ (((h ^ u) & 15) << 7);
    h = (h >> 4) ^ (((h ^ (u >> 4)) & 15) << 7);
  }
  if (h == 0) h = key.size() % 8 + 1;
  return static_cast<int32_t>(h);
}

// Keys equal here must also get the same StringKeyHash, or Lookup would search the wrong bucket.
bool StringKeysEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpCase(a[i]) != UpCase(b[i])) return false;
  return true;
}

static int32_t KeyHash(const std::string& key) { return StringKeyHash(key); }
static int32_t KeyHash(int32_t key) { return key; }
static bool KeysEqual(const std::string& a, const std::string& b) { return StringKeysEqual(a, b); }
static bool KeysEqual(int32_t a, int32_t b) { return a == b; }

THashTable::THashTable(int32_t initCapacity, int32_t loadFactor) {
  if (initCapacity < 1 || initCapacity > 536870910)
    throw Exception(Format("Invalid InitCapacity: %d", initCapacity));
  if (loadFactor < 0 || loadFactor > 100) throw Exception(Format("Invalid LoadFactor: %d", loadFactor));
  loadFactor_ = loadFactor;
}

int32_t THashTable::BucketOf(int32_t hash) const {
  // The remainder takes the hash's sign: -7 with 5 buckets gives -2, moved to 3.
  int32_t b = hash % capacity_;
  return b < 0 ? b + capacity_ : b;
}

template <class TKey>
TKeyedHashTable<TKey>::TKeyedHashTable(int32_t initCapacity, int32_t loadFactor)
    : THashTable(initCapacity, loadFactor) {
  Rehash(initCapacity);
}

template <class TKey>
TKeyedHashTable<TKey>::~TKeyedHashTable() {
  Clear();
}

template <class TKey>
void TKeyedHashTable<TKey>::Rehash(int32_t newCapacity) {
  std::vector<TItem*> old(newCapacity, nullptr);
  old.swap(buckets_);
  // Set before the items move, because BucketOf divides by it.
  capacity_ = newCapacity;
  for (TItem* head : old) {
    while (TItem* item = head) {
      head = item->Next;
      TItem*& chain = buckets_[BucketOf(KeyHash(item->Key))];
      item->Next = chain;
      chain = item;
    }
  }
  // Divides first, so capacities below 100 give 0: starting at 16 with factor 75, the first three
  // Puts double it to 128, where the threshold becomes 75.
  threshold_ = (newCapacity / 100) * loadFactor_;
}

template <class TKey>
void TKeyedHashTable<TKey>::Put(const TKey& key, TVariant value) {
  auto* item = new TItem{key, std::move(value), nullptr};
  ++size_;
  // Grows before linking, so the new item's bucket is computed with the final capacity.
  if (size_ > threshold_) Rehash(capacity_ * 2);
  TItem*& chain = buckets_[BucketOf(KeyHash(key))];
  item->Next = chain;
  chain = item;
}

template <class TKey>
typename TKeyedHashTable<TKey>::TItem* TKeyedHashTable<TKey>::Lookup(const TKey& key) const {
  for (TItem* item = buckets_[BucketOf(KeyHash(key))]; item; item = item->Next)
    if (KeysEqual(item->Key, key)) return item;
  return nullptr;
}

template <class TKey>
TVariant TKeyedHashTable<TKey>::Get(const TKey& key) const {
  TItem* item = Lookup(key);
  return item ? item->Value : TVariant();
}

template <class TKey>
TVariant TKeyedHashTable<TKey>::RemoveKey(const TKey& key) {
  // link is the address of the pointer leading to the item, so a chain's head is unlinked like any
  // other.
  for (TItem** link = &buckets_[BucketOf(KeyHash(key))]; *link; link = &(*link)->Next) {
    TItem* item = *link;
    if (!KeysEqual(item->Key, key)) continue;
    *link = item->Next;
    --size_;
    TVariant value = std::move(item->Value);
    delete item;
    return value;
  }
  return TVariant();
}

template <class TKey>
void TKeyedHashTable<TKey>::Clear() {
  // Same bucket count as before, as capacity_ stays and BucketOf must keep giving valid indexes.
  std::vector<TItem*> chains(buckets_.size(), nullptr);
  chains.swap(buckets_);  // the table is empty before any value is released
  size_ = 0;
  for (TItem* head : chains) {
    while (TItem* item = head) {
      head = item->Next;
      delete item;
    }
  }
}

// The template bodies are in this source file, so another key type needs its line here and its own
// KeyHash and KeysEqual.
template class TKeyedHashTable<std::string>;
template class TKeyedHashTable<int32_t>;

}  // namespace kv
