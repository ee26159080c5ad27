// Fields of binary model files read from a checked byte reader: floats, vectors, fixed-width and
// zero-terminated text, and counts checked against the bytes they claim.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/math/vector_types.h"
#include "core/persist/byte_reader.h"
#include "platform/exceptions.h"
#include "platform/text_utils.h"

namespace kv {

// Raises the read error of a binary model file of `format`: "<format> data truncated" when the byte
// reader ran out, "<format>: <message>" for any other fault. The reader's error adds the file name.
[[noreturn]] inline void FailModelData(const char* format, const std::string& message) {
  throw EReadError(message == "unexpected end of data" ? std::string(format) + " data truncated"
                                                        : std::string(format) + ": " + message);
}

inline float ReadFloat(TByteReader& r) { return std::bit_cast<float>(r.U32()); }

// Little-endian fields at `p`, for records whose bytes were taken from the reader as a whole. On
// a little-endian machine a plain load, which loops over many fields can vectorise.
inline uint16_t U16At(const uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    uint16_t value;
    std::memcpy(&value, p, 2);
    return value;
  }
  return uint16_t(p[0] | p[1] << 8);
}
inline uint32_t U32At(const uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
  }
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline int16_t I16At(const uint8_t* p) { return int16_t(U16At(p)); }
inline float FloatAt(const uint8_t* p) { return std::bit_cast<float>(U32At(p)); }
inline TAffineVector3f VectorAt(const uint8_t* p) { return {FloatAt(p), FloatAt(p + 4), FloatAt(p + 8)}; }

// Whether each of `n` little-endian 32-bit numbers at `p`, taken as unsigned (so a negative one is
// beyond any limit), is below `limit`: one pass without branches, so that a reader checks a block of
// indices at once and looks at them one by one only to name a bad one.
inline bool AllBelow(const uint8_t* p, size_t n, uint32_t limit) {
  unsigned beyond = 0;
  for (size_t i = 0; i < n; ++i) beyond |= unsigned(U32At(p + 4 * i) >= limit);
  return !beyond;
}

inline TAffineVector3f ReadVector(TByteReader& r) {
  const float x = ReadFloat(r), y = ReadFloat(r);
  return {x, y, ReadFloat(r)};
}

// `n` more items at the end of a typed list, returned for the caller to fill at once: no zeroing
// beyond what growing a block that holds items already does (an empty list takes a fresh block
// of exactly `n` items as the allocator gives it).
template <class List>
auto* AppendForFilling(List& list, int n) {
  const int first = list.Count();
  if (first == 0 && list.Capacity() <= n) {
    list.SetCountForOverwrite(n);
    return list.List();
  }
  const bool zero = list.ZeroNewItems();
  list.SetZeroNewItems(false);
  list.SetCount(first + n);
  list.SetZeroNewItems(zero);
  return list.List() + first;
}

// Room for exactly `n` items in an empty typed list, left as the allocator gives it: the appends
// of AppendForFilling that follow write every item and clear nothing.
template <class List>
void ReserveForFilling(List& list, int n) {
  list.SetCountForOverwrite(n);
  list.ResetCount();
}

// A zero-padded text field of `width` bytes, up to its first zero byte.
inline std::string ReadFixedName(TByteReader& r, size_t width) {
  const char* p = reinterpret_cast<const char*>(r.Take(width));
  size_t n = 0;
  while (n < width && p[n]) ++n;
  return std::string(p, n);
}

// The name a check gives in its failure: `what`, then `detail` after a blank when there is one.
// Made only on failure, so a reader checking many blocks builds no text on the way.
inline std::string CheckName(std::string_view what, std::string_view detail) {
  std::string name(what);
  if (!detail.empty()) name.append(" ").append(detail);
  return name;
}

// A count from the file: refused (through the reader's failure) when negative or when that many
// records of `recordSize` bytes would not fit in `available` bytes. The failure names the records
// as CheckName(what, detail).
inline int CheckedRecordCount(const TByteReader& r, int64_t count, uint64_t recordSize, uint64_t available,
                              std::string_view what, std::string_view detail = {}) {
  if (count < 0) r.Fail(Format("negative %s count %lld", CheckName(what, detail).c_str(), (long long)count));
  if (recordSize && uint64_t(count) > available / recordSize)
    r.Fail(Format("%s count %lld needs %llu bytes, the file has %llu", CheckName(what, detail).c_str(), (long long)count,
                  (unsigned long long)(uint64_t(count) * recordSize), (unsigned long long)available));
  return int(count);
}

// The absolute position of a block at `offset` from `base`, refused (through the reader's failure)
// unless `bytes` bytes from there lie in the data. The failure names the block as
// CheckName(what, detail).
inline size_t CheckedBlock(const TByteReader& r, size_t base, int32_t offset, uint64_t bytes, std::string_view what,
                           std::string_view detail = {}) {
  const int64_t at = int64_t(base) + offset;
  if (offset < 0 || uint64_t(at) > r.Size() || bytes > r.Size() - uint64_t(at))
    r.Fail(Format("%s at offset %d lies outside the file", CheckName(what, detail).c_str(), offset));
  return size_t(at);
}

}  // namespace kv
