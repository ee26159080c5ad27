// TByteViewStream: a read-only stream over bytes held elsewhere (a table's blob), so that a reader
// takes them where they lie instead of from a copy. The bytes must outlive the stream.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/streams.h"

namespace kv {

class TByteViewStream : public TStream {
  KV_CLASS(TByteViewStream)
public:
  explicit TByteViewStream(std::string_view bytes) : bytes_(bytes) {}
  // Copies up to `count` bytes from the position on; fewer at the end.
  int64_t Read(void* buffer, int64_t count) override;
  // The bytes are not the stream's: raises EStreamError.
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return int64_t(bytes_.size()); }
  // Raises EStreamError, as Write does.
  void SetSize(int64_t size) override;
  // The whole view.
  std::string_view Bytes() const { return bytes_; }

private:
  std::string_view bytes_;
  int64_t pos_ = 0;
};

}  // namespace kv
