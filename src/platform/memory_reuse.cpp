// Allocator settings for repeated loads (glibc's malloc parameters).
#include "platform/memory_reuse.h"

#include <malloc.h>

namespace kv {

namespace {
// Blocks at or above this size get a mapping of their own: large enough for a model's vertex and
// index arrays and a decoded picture to come from the heap, small enough that a huge one-off buffer
// (a video frame queue, a 4096x4096 picture) still goes back to the system when freed.
constexpr int kOwnMappingFrom = 32 * 1024 * 1024;
// Free memory at the top of the heap is handed back only above this much: a map's worth of loads.
constexpr int kTrimAbove = 256 * 1024 * 1024;
}  // namespace

void KeepFreedMemoryForReuse() {
  mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
  mallopt(M_TRIM_THRESHOLD, kTrimAbove);
}

}  // namespace kv
