// TFirstIndexTable: finds, for each new item, the first earlier item equal to it (welding equal
// vertices, sharing equal corners).
#pragma once
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/assertion.h"

namespace kv {

// Item numbers in one power-of-two array of open addressing, at most half full, probed linearly
// from the item's hash: a look-up compares an item with the few of its run only. Items are never
// taken out.
class TFirstIndexTable {
public:
  // Room for `maxItems` stored items.
  explicit TFirstIndexTable(size_t maxItems)
      : slots_(std::bit_ceil(std::max<size_t>(maxItems * 2, 16)), -1), room_(slots_.size() / 2) {}

  // The stored item for which `equal(stored)` is true among those of `hash`; else `item`, which is
  // stored under `hash`.
  template <class TEqual>
  int FindOrAdd(uint64_t hash, int item, TEqual&& equal) {
    const size_t mask = slots_.size() - 1;
    for (size_t slot = size_t(hash) & mask;; slot = (slot + 1) & mask) {
      if (slots_[slot] < 0) {
        KV_ASSERT_MSG(room_ > 0, "More items than the table was made for");
        --room_;
        return slots_[slot] = item;
      }
      if (equal(slots_[slot])) return slots_[slot];
    }
  }

private:
  std::vector<int> slots_;  // -1 for a free slot, else an item's number
  size_t room_;             // items that may still be stored
};

}  // namespace kv
