// Node memory in blocks: bump allocation, a count of the nodes alive in each block.
#include "script/node_pool.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace kv {

// The block's header: the nodes alive in it, plus one while a thread still takes from it.
struct alignas(16) TNodePool::TBlock {
  std::atomic<int64_t> Holds{1};
};

// The block this thread takes from and where its free space starts and ends.
struct TNodePool::TCurrent {
  TBlock* Block = nullptr;
  char* Next = nullptr;
  char* End = nullptr;
  ~TCurrent() {
    if (Block) Release(Block);
  }
};

namespace {
constexpr size_t kAlign = 16;
}  // namespace

TNodePool::TBlock* TNodePool::NewBlock() {
  void* memory = std::aligned_alloc(kBlockSize, kBlockSize);
  if (!memory) throw std::bad_alloc();
  madvise(memory, kBlockSize, MADV_HUGEPAGE);  // a hint: without it the block has small pages
  liveBlocks_.fetch_add(1, std::memory_order_relaxed);
  return new (memory) TBlock;
}

void TNodePool::Release(TBlock* block) noexcept {
  if (block->Holds.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  block->~TBlock();
  std::free(block);
  liveBlocks_.fetch_sub(1, std::memory_order_relaxed);
}

void* TNodePool::Allocate(size_t size) {
  if (size > kLargest) return ::operator new(size);
  thread_local TCurrent current;
  size = (size + kAlign - 1) & ~(kAlign - 1);
  if (static_cast<size_t>(current.End - current.Next) < size) {
    TBlock* block = NewBlock();
    if (current.Block) Release(current.Block);  // this thread no longer takes from it
    current.Block = block;
    current.Next = reinterpret_cast<char*>(block) + sizeof(TBlock);
    current.End = reinterpret_cast<char*>(block) + kBlockSize;
  }
  void* p = current.Next;
  current.Next += size;
  current.Block->Holds.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void TNodePool::Free(void* p, size_t size) noexcept {
  if (!p) return;
  if (size > kLargest) return ::operator delete(p);
  Release(reinterpret_cast<TBlock*>(reinterpret_cast<uintptr_t>(p) & ~(kBlockSize - 1)));
}

}  // namespace kv
