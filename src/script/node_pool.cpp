// Node memory in blocks: bump allocation, a count of the nodes alive in each block.
#include "script/node_pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <new>

namespace kv {

// The block's header: the nodes alive in it, plus one while a thread still takes from it.
struct alignas(16) TNodePool::TBlock {
  std::atomic<int64_t> Holds{1};
};

// The block this thread takes from and where its free space starts and ends, and the nodes freed
// from it while it is current: a compilation frees many nodes soon after making them (a rewritten
// statement, a folded constant), and their places are taken again before new space. A freed node
// no longer holds the block, so the block still goes back once its live nodes are gone.
struct TNodePool::TCurrent {
  TBlock* Block = nullptr;
  char* Next = nullptr;
  char* End = nullptr;
  void* Freed[kLargest / kAlign + 1] = {};  // by size in 16-byte steps; each links to the next
  ~TCurrent() {
    if (Block) Release(Block);
    Block = nullptr;  // a node freed later in this thread's exit no longer matches it
  }
  void TakeNew(TBlock* block) {
    if (Block) Release(Block);  // this thread no longer takes from it
    Block = block;
    Next = reinterpret_cast<char*>(block) + sizeof(TBlock);
    End = reinterpret_cast<char*>(block) + kBlockSize;
    std::fill(std::begin(Freed), std::end(Freed), nullptr);  // what is freed there stays there
  }
  // Keeps a node of `size` (rounded) freed from this block for the next of its size.
  void Keep(void* p, size_t size) {
    *static_cast<void**>(p) = Freed[size / kAlign];
    Freed[size / kAlign] = p;
    Block->Holds.fetch_sub(1, std::memory_order_relaxed);  // never the last: the thread holds it
  }
  // A node of `size` (rounded) freed here before, or none.
  void* Reuse(size_t size) {
    void* p = Freed[size / kAlign];
    if (!p) return nullptr;
    Freed[size / kAlign] = *static_cast<void**>(p);
    Block->Holds.fetch_add(1, std::memory_order_relaxed);
    return p;
  }
};

TNodePool::TBlock* TNodePool::NewBlock(bool hugePage) {
  void* memory = std::aligned_alloc(kBlockSize, kBlockSize);
  if (!memory) throw std::bad_alloc();
  if (hugePage) madvise(memory, kBlockSize, MADV_HUGEPAGE);  // a hint: without it the block has small pages
  liveBlocks_.fetch_add(1, std::memory_order_relaxed);
  return new (memory) TBlock;
}

void TNodePool::Release(TBlock* block) noexcept {
  if (block->Holds.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  block->~TBlock();
  std::free(block);
  liveBlocks_.fetch_sub(1, std::memory_order_relaxed);
}

// The block this thread takes nodes from.
TNodePool::TCurrent& TNodePool::Current() {
  thread_local TCurrent current;
  return current;
}

// The block this thread takes seldom-read nodes from.
TNodePool::TCurrent& TNodePool::Aside() {
  thread_local TCurrent aside;
  return aside;
}

void* TNodePool::Allocate(size_t size, size_t align) {
  if (size > kLargest) return align <= kAlign ? ::operator new(size) : ::operator new(size, std::align_val_t(align));
  return Take(Current(), size, align);
}

void* TNodePool::AllocateStaggered(size_t size, size_t align, uintptr_t& last) {
  if (size > kLargest) return Allocate(size, align);
  void* p = Take(Current(), size, align, &last);
  last = reinterpret_cast<uintptr_t>(p);
  return p;
}

void* TNodePool::AllocateAside(size_t size) {
  if (size > kLargest) return ::operator new(size);
  return Take(Aside(), size, kAlign);
}

void* TNodePool::Take(TCurrent& current, size_t size, size_t align, const uintptr_t* last) {
  size = (size + kAlign - 1) & ~(kAlign - 1);
  // The padding before an aligned node (none for the usual 16 bytes), and one step more when an
  // even number of steps would follow `last`.
  auto padding = [&] {
    const uintptr_t next = reinterpret_cast<uintptr_t>(current.Next);
    const uintptr_t pad = (align - next) & (align - 1);
    return last && ((next + pad - *last) / align) % 2 == 0 ? pad + align : pad;
  };
  // A freed place keeps only the usual alignment, and a staggered object needs its own place.
  if (align == kAlign && !last)
    if (void* p = current.Reuse(size)) return p;
  if (!current.Block || static_cast<size_t>(current.End - current.Next) < padding() + size)
    current.TakeNew(NewBlock(/*hugePage=*/current.Block != nullptr));  // the thread filled one
  current.Next += padding();
  void* p = current.Next;
  current.Next += size;
  current.Block->Holds.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void TNodePool::Free(void* p, size_t size, size_t align) noexcept {
  if (!p) return;
  if (size <= kLargest) {
    auto* block = reinterpret_cast<TBlock*>(reinterpret_cast<uintptr_t>(p) & ~(kBlockSize - 1));
    size = (size + kAlign - 1) & ~(kAlign - 1);
    for (TCurrent* current : {&Current(), &Aside()})
      if (current->Block == block) return current->Keep(p, size);
    return Release(block);
  }
  if (align <= kAlign)
    ::operator delete(p);
  else
    ::operator delete(p, std::align_val_t(align));
}

}  // namespace kv
