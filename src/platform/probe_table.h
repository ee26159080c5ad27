// TProbeTable: the open-addressing core of the flat indexes (TPointerIndex, TNameTable).
//
// Entries live in one power-of-two array, kept at most half full, and are probed linearly from
// their hash. An entry taken out pulls the later entries of its run back (backward shift), so no
// tombstones are left behind and a run stays as short as the load allows. Adding or dropping an
// entry allocates nothing beyond growing the array.
// TSlot is a plain struct with a pointer `Key`, null in an empty slot, and either a `uint64_t Hash`
// or, where the hash is cheap to compute again from the slot, a static `HashOf(const TSlot&)`: a
// compact slot, so that more of them share a cache line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv {

template <class TSlot>
class TProbeTable {
public:
  size_t size() const { return count_; }

  // The first entry of `hash`'s run for which `match(slot)` is true; nullptr for none.
  template <class TMatch>
  TSlot* FindIf(uint64_t hash, TMatch&& match) {
    if (count_ == 0) return nullptr;
    for (size_t i = size_t(hash) & Mask(); slots_[i].Key; i = Next(i))
      if (match(slots_[i])) return &slots_[i];
    return nullptr;
  }
  template <class TMatch>
  const TSlot* FindIf(uint64_t hash, TMatch&& match) const {
    return const_cast<TProbeTable*>(this)->FindIf(hash, match);
  }

  // Adds `slot` (its Key not null) as a new entry.
  void Insert(const TSlot& slot) {
    Reserve(count_ + 1);
    size_t i = size_t(HashOf(slot)) & Mask();
    while (slots_[i].Key) i = Next(i);
    slots_[i] = slot;
    ++count_;
  }

  // Empties `slot` (an entry found through FindIf), pulling back each later entry of its run whose
  // home does not lie between the hole and itself, so that every entry stays reachable from its home.
  void Remove(TSlot* slot) {
    size_t hole = size_t(slot - slots_.data());
    for (size_t i = Next(hole); slots_[i].Key; i = Next(i)) {
      const size_t home = size_t(HashOf(slots_[i])) & Mask();
      const bool stays = hole < i ? (hole < home && home <= i) : (hole < home || home <= i);
      if (stays) continue;
      slots_[hole] = slots_[i];
      hole = i;
    }
    slots_[hole] = TSlot{};
    --count_;
  }

  // Empties every entry for which `goes(slot)` is true (asked once per entry, in table order) and
  // files the rest again, in one pass for many entries at once. The array keeps its size, as it
  // does when entries are taken out one by one, so that a table refilled grows no more.
  template <class TGoes>
  void RemoveIf(TGoes&& goes) {
    std::vector<TSlot> kept;
    kept.reserve(count_);
    for (const TSlot& slot : slots_)
      if (slot.Key && !goes(slot)) kept.push_back(slot);
    if (kept.size() == count_) return;
    slots_.assign(slots_.size(), TSlot{});
    count_ = 0;
    for (const TSlot& slot : kept) Insert(slot);
  }

  // Room for `count` entries without growing again: rehashes into the smallest power-of-two array
  // that keeps them at most half full.
  void Reserve(size_t count) {
    if (2 * count <= slots_.size()) return;
    size_t size = 16;
    while (size < 2 * count) size *= 2;
    std::vector<TSlot> old(size);
    old.swap(slots_);
    for (const TSlot& slot : old) {
      if (!slot.Key) continue;
      size_t i = size_t(HashOf(slot)) & Mask();
      while (slots_[i].Key) i = Next(i);
      slots_[i] = slot;
    }
  }

private:
  static uint64_t HashOf(const TSlot& slot) {
    if constexpr (requires { slot.Hash; })
      return slot.Hash;
    else
      return TSlot::HashOf(slot);
  }
  size_t Mask() const { return slots_.size() - 1; }
  size_t Next(size_t i) const { return (i + 1) & Mask(); }

  std::vector<TSlot> slots_;  // empty or a power of two long
  size_t count_ = 0;
};

}  // namespace kv
