// TNodePool: the memory of expression nodes, taken from blocks in the order the nodes are made, so
// that the nodes of one program lie together (a game runs a thousand small programs a frame, and
// nodes spread among a compilation's other allocations cost a cache miss each).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

// Builds that check memory use (AddressSanitizer) give each node a heap allocation of its own, so
// that the checker sees every node's lifetime.
#if defined(__SANITIZE_ADDRESS__)
#define KV_NODE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KV_NODE_POOL 0
#endif
#endif
#ifndef KV_NODE_POOL
#define KV_NODE_POOL 1
#endif

namespace kv {

class TNodePool {
public:
  // Blocks are this size and aligned to it: a node finds its block from its own address. Every block
  // but a thread's first of each kind is one huge page: a game's thousand small programs run every
  // frame with their nodes on a few pages rather than on a thousand, each a miss of the address
  // translation caches. The first stays on small pages: a short script touches the few it fills
  // rather than clearing 2 MB at its first node (a tenth of an empty program's start).
  static constexpr size_t kBlockSize = 2 * 1024 * 1024;
  // Larger nodes come from the general heap.
  static constexpr size_t kLargest = 1024;

  // Memory for a node of `size` bytes, 16-byte aligned, from this thread's current block.
  static void* Allocate(size_t size) { return Allocate(size, kAlign); }
  // The same, aligned to `align` (a power of two): an object that starts on a cache line keeps the
  // fields a run reads on as few lines as they fill.
  static void* Allocate(size_t size, size_t align);
  // The same, an odd number of `align` steps after `last` (which it then updates): objects made in
  // a row with the same nodes between them lie the same distance apart, and a distance that is a
  // multiple of a large power of two would put them all on the same few sets of the caches.
  static void* AllocateStaggered(size_t size, size_t align, uintptr_t& last);
  // Memory for a node that a run seldom reads (a leaf whose parent copies its value), from a
  // second block of this thread: the nodes a run walks lie together rather than among these.
  static void* AllocateAside(size_t size);
  // Gives back what Allocate gave for the same `size` and `align` (from any thread). A block goes
  // back to the heap once every node in it is gone and no thread takes from it any more; a place
  // freed in the block this thread takes from is taken again by the next node of its size.
  static void Free(void* p, size_t size) noexcept { Free(p, size, kAlign); }
  static void Free(void* p, size_t size, size_t align) noexcept;

  // Blocks taken from the heap and not given back (for tests).
  static int64_t LiveBlocks() { return liveBlocks_.load(std::memory_order_relaxed); }

private:
  static constexpr size_t kAlign = 16;
  struct TBlock;
  struct TCurrent;
  static TCurrent& Current();
  static TCurrent& Aside();
  static void* Take(TCurrent& current, size_t size, size_t align, const uintptr_t* last = nullptr);
  static TBlock* NewBlock(bool hugePage);
  static void Release(TBlock* block) noexcept;
  static inline std::atomic<int64_t> liveBlocks_{0};
};

// An allocator from the node pool, for the lists a node walks on every run (a block's statements):
// they lie with the nodes they list.
template <class T>
struct TNodeAllocator {
  using value_type = T;
  TNodeAllocator() = default;
  template <class U>
  TNodeAllocator(const TNodeAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
#if KV_NODE_POOL
    return static_cast<T*>(TNodePool::Allocate(n * sizeof(T)));
#else
    return static_cast<T*>(::operator new(n * sizeof(T)));
#endif
  }
  void deallocate(T* p, size_t n) noexcept {
#if KV_NODE_POOL
    TNodePool::Free(p, n * sizeof(T));
#else
    static_cast<void>(n);
    ::operator delete(p);
#endif
  }
  template <class U>
  bool operator==(const TNodeAllocator<U>&) const noexcept { return true; }
};

}  // namespace kv
