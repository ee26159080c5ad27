// Large buffers taken straight from the system with a hint to use huge pages. Filling a big buffer in
// ordinary 4 KiB pages costs one page fault per page, which can outweigh the work done in it.
#pragma once
#include <cstddef>

namespace kv {

// A writable buffer of a fixed size, not zeroed on purpose (callers write before they read). Move-only.
class TLargeBuffer {
public:
  TLargeBuffer() = default;
  // Maps `size` bytes (at least one); Data() is null when the memory could not be had.
  explicit TLargeBuffer(size_t size);
  ~TLargeBuffer();
  TLargeBuffer(TLargeBuffer&& other) noexcept;
  TLargeBuffer& operator=(TLargeBuffer&& other) noexcept;

  // The first byte, or null when empty or when mapping failed.
  char* Data() const { return data_; }
  // The bytes mapped.
  size_t Size() const { return size_; }

private:
  char* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace kv
