// Byte storage for the text values of a table: values are appended into a few large blocks that never
// move, so loading a table with many memos and blobs costs a handful of allocations, not one per value.
#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/large_buffer.h"

namespace kv {

class TTextStore {
public:
  // Copies `bytes` into the store and returns where they now live; the view stays valid for the
  // store's life (or until Clear). An empty value takes no room. Raises std::bad_alloc when no
  // block can be had.
  std::string_view Add(std::string_view bytes);
  // Forgets every value: views handed out before are no longer valid.
  void Clear();
  // Bytes handed out so far (live or not: the store never reuses room).
  size_t UsedBytes() const { return used_; }
  // Bytes held from the system.
  size_t ReservedBytes() const { return reserved_; }

private:
  std::vector<TLargeBuffer> blocks_;
  size_t blockUsed_ = 0;  // bytes taken in the last block
  size_t used_ = 0;
  size_t reserved_ = 0;
};

}  // namespace kv
