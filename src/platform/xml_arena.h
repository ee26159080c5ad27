// Memory for the XML documents parsed on one thread, taken in big chunks on huge pages and dropped
// whole when the parse ends. A big table's document holds some 30 MB of nodes; allocated page by
// page from the heap it costs a page fault for every 4 KiB, more than the parsing itself.
#pragma once
#include <cstddef>
#include "platform/block_arena.h"

namespace kv {

// While alive, pugixml documents created on this thread take their memory from it; documents must
// be destroyed before it (declare it first). Other threads, and this one outside its life, use the
// heap.
class TXmlArenaScope {
public:
  TXmlArenaScope();
  ~TXmlArenaScope();
  TXmlArenaScope(const TXmlArenaScope&) = delete;
  TXmlArenaScope& operator=(const TXmlArenaScope&) = delete;

  // Room for `size` bytes, 64-byte aligned; null when no memory can be had.
  void* Allocate(size_t size) { return memory_.Allocate(size, 64); }
  // True when `p` was handed out by this scope.
  bool Owns(const void* p) const { return memory_.Owns(p); }

private:
  TBlockArena memory_{size_t(256) << 10, size_t(32) << 20};
  TXmlArenaScope* outer_;  // the scope this one hides, restored when it ends
};

}  // namespace kv
