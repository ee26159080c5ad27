// Fixed-size slots carved from blocks.
#include "platform/slot_pool.h"

#include <algorithm>
#include <new>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A free slot reads as freed memory to the address sanitizer, as a freed heap block would.
#define KV_SLOT_FREED(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define KV_SLOT_TAKEN(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define KV_SLOT_FREED(p, n) ((void)(p), (void)(n))
#define KV_SLOT_TAKEN(p, n) ((void)(p), (void)(n))
#endif

namespace kv {

namespace {
constexpr size_t kAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__;  // what operator new[] aligns blocks to

class TSpinLock {
public:
  explicit TSpinLock(std::atomic_flag& flag) : flag_(flag) {
    while (flag_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  }
  ~TSpinLock() { flag_.clear(std::memory_order_release); }

private:
  std::atomic_flag& flag_;
};
}  // namespace

TSlotPool::TSlotPool(size_t slotBytes, size_t slotsPerBlock)
    : slotBytes_((std::max(slotBytes, sizeof(TFreeSlot)) + kAlign - 1) / kAlign * kAlign),
      slotsPerBlock_(std::max<size_t>(slotsPerBlock, 1)) {}

TSlotPool::~TSlotPool() {
  for (const std::unique_ptr<char[]>& block : blocks_) KV_SLOT_TAKEN(block.get(), slotBytes_ * slotsPerBlock_);
}

void* TSlotPool::Allocate() {
  TSpinLock lock(busy_);
  if (!free_) {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(slotBytes_ * slotsPerBlock_));
    char* bytes = blocks_.back().get();
    // Threaded last to first, so that slots are handed out in address order.
    for (size_t i = slotsPerBlock_; i-- > 0;) {
      free_ = new (bytes + i * slotBytes_) TFreeSlot{free_};
      KV_SLOT_FREED(free_, slotBytes_);
    }
  }
  TFreeSlot* slot = free_;
  KV_SLOT_TAKEN(slot, slotBytes_);
  free_ = slot->next;
  return slot;
}

void TSlotPool::Release(void* slot) {
  if (!slot) return;
  TSpinLock lock(busy_);
  free_ = new (slot) TFreeSlot{free_};
  KV_SLOT_FREED(slot, slotBytes_);
}

}  // namespace kv
