// Byte storage for the text values of a table: values are appended into a few large blocks that never
// move, so loading a table with many memos and blobs costs a handful of allocations, not one per value.
#pragma once
#include <cstddef>
#include <string_view>

#include "platform/block_arena.h"

namespace kv {

class TTextStore {
public:
  // Copies `bytes` into the store and returns where they now live; the view stays valid for the
  // store's life. An empty value takes no room. Raises std::bad_alloc when no block can be had.
  std::string_view Add(std::string_view bytes);
  // Bytes handed out so far (live or not: the store never reuses room).
  size_t UsedBytes() const { return used_; }
  // Bytes held from the system.
  size_t ReservedBytes() const { return blocks_.ReservedBytes(); }

private:
  // Most tables hold a few kilobytes of text; a big one needs a few dozen blocks.
  TBlockArena blocks_{size_t(16) << 10, size_t(32) << 20};
  size_t used_ = 0;
};

}  // namespace kv
