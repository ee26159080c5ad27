// Bump allocation over large buffers.
#include "platform/block_arena.h"

#include <algorithm>

namespace kv {

// Serves requests by advancing an offset through the last block and adds a block when the rest is
// too small, leaving that tail unused.
char* TBlockArena::Allocate(size_t size, size_t alignment) {
  size_t at = (blockUsed_ + alignment - 1) & ~(alignment - 1);  // blocks start page-aligned
  // Rounding up can put `at` past the block's end, so that is tested before the subtraction, which
  // would wrap.
  if (blocks_.empty() || blocks_.back().Size() < at || blocks_.back().Size() - at < size) {
    size_t next = blocks_.empty() ? firstBlockBytes_
                                  : std::min(blocks_.back().Size() * 2, largestBlockBytes_);
    TLargeBuffer block(std::max(next, size));
    // Failure leaves the arena unchanged.
    if (!block.Data()) return nullptr;
    reserved_ += block.Size();
    blocks_.push_back(std::move(block));
    at = 0;
  }
  blockUsed_ = at + size;
  return blocks_.back().Data() + at;
}

bool TBlockArena::Owns(const void* p) const {
  auto* at = static_cast<const char*>(p);
  for (const TLargeBuffer& block : blocks_)
    if (at >= block.Data() && at < block.Data() + block.Size()) return true;
  return false;
}

}  // namespace kv
