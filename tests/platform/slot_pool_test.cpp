// The slot pool hands out distinct, aligned slots that hold what is written in them, and takes
// freed ones back for the next requests before it carves a new block.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "platform/slot_pool.h"

namespace kv {
namespace {

TEST(SlotPool, SlotsAreDistinctAlignedAndReusedOnceFreed) {
  TSlotPool pool(40, 8);
  ASSERT_GE(pool.SlotBytes(), 40u);
  // Over several blocks, each slot filled with its own number.
  std::vector<void*> slots;
  for (int i = 0; i < 20; ++i) {
    void* slot = pool.Allocate();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(slot) % __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0u);
    std::memset(slot, i, 40);
    slots.push_back(slot);
  }
  for (int i = 0; i < 20; ++i)
    for (int b = 0; b < 40; ++b) ASSERT_EQ(static_cast<unsigned char*>(slots[size_t(i)])[b], i);
  EXPECT_EQ(std::set<void*>(slots.begin(), slots.end()).size(), slots.size());

  // Freed slots come back first, each once.
  const std::set<void*> freed(slots.begin() + 5, slots.begin() + 15);
  for (void* slot : freed) pool.Release(slot);
  std::set<void*> again;
  for (size_t i = 0; i < freed.size(); ++i) again.insert(pool.Allocate());
  EXPECT_EQ(again, freed);
}

}  // namespace
}  // namespace kv
