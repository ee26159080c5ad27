// The read-only stream over borrowed bytes.
#include "core/persist/byte_view_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/exceptions.h"

namespace kv {

KV_CLASS_IMPL(TByteViewStream, TStream)

int64_t TByteViewStream::Read(void* buffer, int64_t count) {
  // The position can lie past the end after a Seek, making the remainder negative, so it is
  // clamped to zero. With 10 bytes, position 8 and count 5 give 2, position 12 gives 0.
  const int64_t n = std::clamp<int64_t>(Size() - pos_, 0, std::max<int64_t>(count, 0));
  if (n > 0) std::memcpy(buffer, bytes_.data() + pos_, size_t(n));
  pos_ += n;
  return n;
}

int64_t TByteViewStream::Write(const void*, int64_t) { throw EStreamError("Stream write error: read-only bytes"); }

int64_t TByteViewStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? pos_ : Size();
  // Held at zero from below only; a position beyond the end is kept.
  pos_ = std::max<int64_t>(base + offset, 0);
  return pos_;
}

void TByteViewStream::SetSize(int64_t) { throw EStreamError("Stream size error: read-only bytes"); }

}  // namespace kv
