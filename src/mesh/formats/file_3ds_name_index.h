// An index of the names of a 3DS load (objects, motions, materials): names to values in one block.
#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text_utils.h"

namespace kv {

// Names to values, keeping the first value given for each name, in one block probed in place: a
// load's few dozen names cost no allocation each. The names are views of strings that outlive the
// index; with `foldCase` they compare without regard to ASCII case.
template <class V>
class T3DSNameIndex {
public:
  explicit T3DSNameIndex(bool foldCase) : fold_(foldCase) {}
  // Room for n names without growing.
  void Reserve(size_t n) {
    if (2 * n > slots_.size()) Rehash(std::bit_ceil(std::max<size_t>(2 * n, 16)));
  }
  // Adds the name with its value unless the name is there; true when added.
  bool Add(std::string_view name, V value) {
    Reserve(count_ + 1);
    TSlot& slot = SlotOf(name);
    if (slot.used) return false;
    slot = {name, value, true};
    ++count_;
    return true;
  }
  // The value of the name, or `none`.
  V Find(std::string_view name, V none) const {
    if (slots_.empty()) return none;
    const TSlot& slot = const_cast<T3DSNameIndex*>(this)->SlotOf(name);
    return slot.used ? slot.value : none;
  }

private:
  struct TSlot {
    std::string_view name;
    V value{};
    bool used = false;
  };
  // Eight bytes at a time (FNV-1a's steps on words), each word's ASCII capitals made small first
  // when folding, as LowCase does byte by byte.
  size_t Hash(std::string_view name) const {
    uint64_t h = 14695981039346656037ull ^ name.size();
    auto step = [&](uint64_t word) { h = (h ^ (fold_ ? FoldWord(word) : word)) * 1099511628211ull; };
    size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
      uint64_t word;
      std::memcpy(&word, name.data() + i, 8);
      step(word);
    }
    if (i < name.size()) step(TailWord(name.data() + i, name.size() - i));
    // Mixed so that every byte reaches the low bits the slots are chosen by.
    h = (h ^ (h >> 32)) * 0xD6E8FEB86659FD93ull;
    return size_t(h ^ (h >> 32));
  }
  // The last n bytes (1 to 7) as a little-endian word, zero above them: from two loads that may
  // overlap, not a copy of a length known only when running.
  static uint64_t TailWord(const char* p, size_t n) {
    auto bytes = [p](size_t at, size_t count) {
      uint32_t v = 0;
      std::memcpy(&v, p + at, count);
      return uint64_t(v);
    };
    if (n >= 4) return bytes(0, 4) | bytes(n - 4, 4) << (8 * (n - 4));
    return bytes(0, 1) | bytes(n / 2, 1) << (8 * (n / 2)) | bytes(n - 1, 1) << (8 * (n - 1));
  }
  // 0x20 added to every byte from 'A' to 'Z' (bytes from 0x80 up are left alone).
  static uint64_t FoldWord(uint64_t word) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = kOnes * 0x80;
    const uint64_t low = word & ~kHigh;  // each byte below 0x80: the sums below do not carry
    const uint64_t atLeastA = low + kOnes * (0x80 - 'A'), aboveZ = low + kOnes * (0x80 - 'Z' - 1);
    const uint64_t capital = atLeastA & ~aboveZ & ~word & kHigh;
    return word | capital >> 2;
  }
  // Names found are most often spelt alike: the bytes are compared first.
  bool Same(std::string_view a, std::string_view b) const {
    if (a == b) return true;
    if (!fold_ || a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (LowCase(a[i]) != LowCase(b[i])) return false;
    return true;
  }
  // The name's slot, or the free slot where it would go.
  TSlot& SlotOf(std::string_view name) {
    const size_t mask = slots_.size() - 1;
    for (size_t i = Hash(name) & mask;; i = (i + 1) & mask)
      if (!slots_[i].used || Same(slots_[i].name, name)) return slots_[i];
  }
  void Rehash(size_t size) {
    std::vector<TSlot> old = std::exchange(slots_, std::vector<TSlot>(size));
    for (const TSlot& slot : old)
      if (slot.used) SlotOf(slot.name) = slot;
  }
  std::vector<TSlot> slots_;  // a power of two, at most half used
  size_t count_ = 0;
  bool fold_;
};

}  // namespace kv
