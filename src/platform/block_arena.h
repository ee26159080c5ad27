// Bump allocation from large buffers that double in size as they fill; the memory goes back to the
// system only as a whole, when the arena is destroyed.
#pragma once
#include <cstddef>
#include <vector>

#include "platform/large_buffer.h"

namespace kv {

class TBlockArena {
public:
  // Blocks start at `firstBlockBytes` and double up to `largestBlockBytes` (a bigger request gets a
  // block of its own size).
  TBlockArena(size_t firstBlockBytes, size_t largestBlockBytes)
      : firstBlockBytes_(firstBlockBytes), largestBlockBytes_(largestBlockBytes) {}

  // Room for `size` bytes aligned to `alignment` (a power of two); null when no memory can be had.
  // The room never moves.
  char* Allocate(size_t size, size_t alignment = 1);
  // True when `p` lies in memory of this arena.
  bool Owns(const void* p) const;
  // Bytes held from the system.
  size_t ReservedBytes() const { return reserved_; }

private:
  size_t firstBlockBytes_, largestBlockBytes_;
  std::vector<TLargeBuffer> blocks_;
  size_t blockUsed_ = 0;  // bytes taken in the last block
  size_t reserved_ = 0;
};

}  // namespace kv
