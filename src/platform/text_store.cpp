// Append-only text storage in growing blocks.
#include "platform/text_store.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kv {

namespace {
// Blocks start small (most tables hold a few kilobytes of text) and double up to the largest size,
// so that a big table needs a few dozen blocks and wastes at most half of the last one.
constexpr size_t kFirstBlockBytes = size_t(16) << 10;
constexpr size_t kLargestBlockBytes = size_t(32) << 20;
}  // namespace

std::string_view TTextStore::Add(std::string_view bytes) {
  if (bytes.empty()) return {};
  if (blocks_.empty() || blocks_.back().Size() - blockUsed_ < bytes.size()) {
    size_t size = blocks_.empty() ? kFirstBlockBytes
                                  : std::min(blocks_.back().Size() * 2, kLargestBlockBytes);
    TLargeBuffer block(std::max(size, bytes.size()));
    if (!block.Data()) throw std::bad_alloc();
    reserved_ += block.Size();
    blocks_.push_back(std::move(block));
    blockUsed_ = 0;
  }
  char* at = blocks_.back().Data() + blockUsed_;
  std::memcpy(at, bytes.data(), bytes.size());
  blockUsed_ += bytes.size();
  used_ += bytes.size();
  return {at, bytes.size()};
}

void TTextStore::Clear() {
  blocks_.clear();
  blockUsed_ = used_ = reserved_ = 0;
}

}  // namespace kv
