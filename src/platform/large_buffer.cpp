// Large buffers from anonymous memory mappings.
#include "platform/large_buffer.h"

#include <sys/mman.h>

#include <utility>

namespace kv {

TLargeBuffer::TLargeBuffer(size_t size) {
  if (size == 0) size = 1;
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return;
  ::madvise(p, size, MADV_HUGEPAGE);  // only a hint: without huge pages the buffer is merely slower
  data_ = static_cast<char*>(p);
  size_ = size;
}

TLargeBuffer::~TLargeBuffer() {
  if (data_) ::munmap(data_, size_);
}

TLargeBuffer::TLargeBuffer(TLargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

TLargeBuffer& TLargeBuffer::operator=(TLargeBuffer&& other) noexcept {
  if (this != &other) {
    if (data_) ::munmap(data_, size_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

}  // namespace kv
