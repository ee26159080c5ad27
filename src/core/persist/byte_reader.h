// Bounds-checked little-endian reading of a file image held in memory, for the picture readers.
#pragma once
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace kv {

// Reads from a byte block; any read past its end calls the failure function (which throws).
class TByteReader {
public:
  using FailFn = void (*)(const std::string& message);

  TByteReader(const void* data, size_t size, FailFn fail)
      : data_(static_cast<const uint8_t*>(data)), size_(size), fail_(fail) {}

  size_t Size() const { return size_; }
  size_t Position() const { return pos_; }
  size_t Left() const { return size_ - pos_; }
  // Fails unless n more bytes are there.
  void Need(size_t n) const {
    if (n > Left()) Fail("unexpected end of data");
  }
  void Seek(size_t pos) {
    if (pos > size_) Fail("data offset beyond the end");
    pos_ = pos;
  }
  void Skip(size_t n) { Need(n), pos_ += n; }
  // The next n bytes, consumed.
  const uint8_t* Take(size_t n) {
    Need(n);
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  uint8_t U8() { return *Take(1); }
  uint16_t U16() {
    const uint8_t* p = Take(2);
    return uint16_t(p[0] | p[1] << 8);
  }
  uint32_t U32() {
    const uint8_t* p = Take(4);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
  int32_t I32() { return int32_t(U32()); }
  [[noreturn]] void Fail(const std::string& message) const {
    fail_(message);
    __builtin_unreachable();
  }

private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  FailFn fail_;
};

}  // namespace kv

#include "core/persist/byte_view_stream.h"
#include "platform/streams.h"

namespace kv {

// The bytes from a stream's position to its end, without a copy for memory and byte view streams. Finish(n)
// leaves the stream just after the n bytes a reader consumed.
class TStreamBytes {
public:
  explicit TStreamBytes(TStream& stream) : stream_(stream), start_(stream.Position()) {
    // The class registry tells the kinds apart at once, where a failing dynamic_cast searches.
    if (stream.Is<TMemoryStream>()) {
      auto* memory = static_cast<TMemoryStream*>(&stream);
      data_ = reinterpret_cast<const uint8_t*>(memory->Memory()) + start_;
      size_ = size_t(std::max<int64_t>(memory->Size() - start_, 0));
    } else if (stream.Is<TByteViewStream>()) {
      const std::string_view bytes = static_cast<TByteViewStream&>(stream).Bytes();
      const size_t start = std::min(size_t(std::max<int64_t>(start_, 0)), bytes.size());
      data_ = reinterpret_cast<const uint8_t*>(bytes.data()) + start;
      size_ = bytes.size() - start;
    } else {
      // Read as it is, without first clearing the block (a model file is most of a load's memory),
      // and from a file opened as a regular file without asking its size again.
      size_ = stream.ReadRest(owned_);
      data_ = owned_.get();
    }
  }
  const uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }
  void Finish(size_t consumed) { stream_.SetPosition(start_ + int64_t(consumed)); }

private:
  TStream& stream_;
  int64_t start_;
  std::unique_ptr<uint8_t[]> owned_;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace kv
