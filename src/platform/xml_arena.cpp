// The thread's XML arena and the allocation functions pugixml is given.
#include "platform/xml_arena.h"

#include <algorithm>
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

constexpr size_t kAlignment = 64;
constexpr size_t kFirstChunkBytes = size_t(256) << 10;
constexpr size_t kLargestChunkBytes = size_t(32) << 20;
}  // namespace

TXmlArenaScope::TXmlArenaScope() : outer_(tArena) {
  static std::once_flag installed;
  std::call_once(installed, [] { pugi::set_memory_management_functions(AllocateXml, DeallocateXml); });
  tArena = this;
}

TXmlArenaScope::~TXmlArenaScope() { tArena = outer_; }

void* TXmlArenaScope::Allocate(size_t size) {
  size = (size + kAlignment - 1) / kAlignment * kAlignment;
  if (chunks_.empty() || chunks_.back().Size() - used_ < size) {
    size_t next = chunks_.empty() ? kFirstChunkBytes
                                  : std::min(chunks_.back().Size() * 2, kLargestChunkBytes);
    TLargeBuffer chunk(std::max(next, size));
    if (!chunk.Data()) return nullptr;
    chunks_.push_back(std::move(chunk));
    used_ = 0;
  }
  void* p = chunks_.back().Data() + used_;
  used_ += size;
  return p;
}

bool TXmlArenaScope::Owns(const void* p) const {
  auto* at = static_cast<const char*>(p);
  for (const TLargeBuffer& chunk : chunks_)
    if (at >= chunk.Data() && at < chunk.Data() + chunk.Size()) return true;
  return false;
}

}  // namespace kv
