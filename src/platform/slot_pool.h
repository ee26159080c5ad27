// TSlotPool: slots of one size for objects made and freed in the thousands (a map's shadow
// occluder items), carved from blocks of many slots: making one takes no heap block of its own,
// and freeing one puts it back on the pool's free list instead of into the heap, which is several
// times dearer. The blocks stay with the pool for reuse; they are never handed back.
#pragma once
#include <cstddef>
#include <memory>
#include <atomic>
#include <vector>

namespace kv {

class TSlotPool {
public:
  // Slots of `slotBytes` (rounded up to the fundamental alignment), `slotsPerBlock` to a block.
  TSlotPool(size_t slotBytes, size_t slotsPerBlock);
  // Frees the blocks: every slot must have been released.
  ~TSlotPool();
  TSlotPool(const TSlotPool&) = delete;
  TSlotPool& operator=(const TSlotPool&) = delete;

  size_t SlotBytes() const { return slotBytes_; }
  // An uninitialised slot; throws std::bad_alloc when no block can be had.
  void* Allocate();
  // Takes back a slot Allocate gave.
  void Release(void* slot);

private:
  struct TFreeSlot {
    TFreeSlot* next;
  };

  const size_t slotBytes_;
  const size_t slotsPerBlock_;
  // Objects may be made and freed on any thread. A spin lock: it is held for a few instructions,
  // where a mutex's lock and unlock would cost more than the rest of a slot's round trip.
  std::atomic_flag busy_;
  TFreeSlot* free_ = nullptr;
  std::vector<std::unique_ptr<char[]>> blocks_;
};

}  // namespace kv
