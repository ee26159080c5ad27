// The thread's XML arena and the allocation functions pugixml is given.
#include "platform/xml_arena.h"

#include <cstdlib>
#include <mutex>
#include <pugixml.hpp>

namespace kv {

namespace {
thread_local TXmlArenaScope* tArena = nullptr;

void* AllocateXml(size_t size) { return tArena ? tArena->Allocate(size) : std::malloc(size); }

// Memory of a scope is dropped with it; everything else came from the heap.
void DeallocateXml(void* p) {
  if (!tArena || !tArena->Owns(p)) std::free(p);
}
}  // namespace

TXmlArenaScope::TXmlArenaScope() : outer_(tArena) {
  static std::once_flag installed;
  std::call_once(installed,
                 [] { pugi::set_memory_management_functions(AllocateXml, DeallocateXml); });
  tArena = this;
}

TXmlArenaScope::~TXmlArenaScope() { tArena = outer_; }

}  // namespace kv
