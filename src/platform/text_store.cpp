// Append-only text storage.
#include "platform/text_store.h"

#include <cstring>
#include <new>

namespace kv {

std::string_view TTextStore::Add(std::string_view bytes) {
  if (bytes.empty()) return {};
  char* at = blocks_.Allocate(bytes.size());
  if (!at) throw std::bad_alloc();
  std::memcpy(at, bytes.data(), bytes.size());
  // A failed allocation has already left by the throw, so used_ counts only bytes that were really
  // stored.
  used_ += bytes.size();
  return {at, bytes.size()};
}

}  // namespace kv
