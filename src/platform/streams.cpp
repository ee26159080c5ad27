#include "platform/streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/exceptions.h"

namespace kv {

KV_CLASS_IMPL(TStream, TObject)
KV_CLASS_IMPL(TFileStream, TStream)
KV_CLASS_IMPL(TMemoryStream, TStream)
KV_CLASS_IMPL(TStringStream, TMemoryStream)

int64_t TStream::Size() {
  int64_t pos = Seek(0, TSeekOrigin::soCurrent);
  int64_t end = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return end;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  char chunk[65536];
  int64_t left = count;
  while (left > 0) {
    int64_t n = std::min<int64_t>(left, sizeof chunk);
    source.ReadBuffer(chunk, n);
    WriteBuffer(chunk, n);
    left -= n;
  }
  return count;
}

std::string TStream::ReadAll() {
  int64_t n = std::max<int64_t>(Remaining(), 0);
  std::string bytes(size_t(n), '\0');
  ReadBuffer(bytes.data(), n);
  return bytes;
}

size_t TStream::ReadRest(std::unique_ptr<uint8_t[]>& block) {
  const int64_t n = std::max<int64_t>(Remaining(), 0);
  block = std::make_unique_for_overwrite<uint8_t[]>(size_t(n) + 1);
  ReadBuffer(block.get(), n);
  block[size_t(n)] = 0;
  return size_t(n);
}

// ---- TFileStream

namespace {
constexpr int64_t kFileBufferSize = 16384;
}

namespace {

int OpenFlags(unsigned mode) { return ((mode & 3) == fmOpenRead ? O_RDONLY : O_RDWR) | O_CLOEXEC; }

[[noreturn]] void RaiseCannotOpen(const std::string& fileName, int error) {
  throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(error));
}

}  // namespace

TFileStream::TFileStream(const std::string& fileName, unsigned mode) : fileName_(fileName) {
  if (mode == fmCreate) {
    fd_ = open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
    return;
  }
  fd_ = open(fileName.c_str(), OpenFlags(mode));
  if (fd_ < 0) RaiseCannotOpen(fileName, errno);
}

std::unique_ptr<TFileStream> TFileStream::OpenRegularFile(const std::string& fileName, unsigned mode) {
  // Opened first and asked what it is after: one lookup of the name instead of two. Without
  // O_NONBLOCK a FIFO would wait here for a writer; on a regular file the flag changes nothing.
  const int fd = open(fileName.c_str(), OpenFlags(mode) | O_NONBLOCK | O_NOCTTY);
  struct stat status;
  if (fd < 0) {
    const int error = errno;  // a regular file that cannot be opened says why; anything else is not there
    if (stat(fileName.c_str(), &status) == 0 && S_ISREG(status.st_mode)) RaiseCannotOpen(fileName, error);
    return nullptr;
  }
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<TFileStream>(new TFileStream(fileName, TOpenDescriptor{fd}, int64_t(status.st_size)));
}

TFileStream::~TFileStream() {
  WriteBack();
  close(fd_);
}

char* TFileStream::Buffer(bool writing) {
  // A file read whole within the buffer needs no more than its size and one byte (which tells a file
  // grown since opening): a small model file then costs a small block, not the whole 16 KB.
  constexpr int64_t kSmallestBuffer = 1024;
  const int64_t wanted = writing || openedSize_ < 0 ? kFileBufferSize
                                                    : std::clamp(openedSize_ + 1, kSmallestBuffer, kFileBufferSize);
  if (bufferCapacity_ < wanted) {
    buffer_ = std::make_unique_for_overwrite<char[]>(size_t(wanted));
    bufferCapacity_ = wanted;
  }
  return buffer_.get();
}

int64_t TFileStream::Transfer(bool writing, char* data, int64_t count, int64_t offset) {
  for (;;) {
    const size_t n = size_t(count);
    const int64_t done = writing ? (seekable_ ? pwrite(fd_, data, n, offset) : write(fd_, data, n))
                                 : (seekable_ ? pread(fd_, data, n, offset) : read(fd_, data, n));
    if (done >= 0 || (errno != EINTR && !(errno == ESPIPE && seekable_))) return done;
    if (errno == ESPIPE) seekable_ = false;
  }
}

int64_t TFileStream::ReadAt(char* to, int64_t count, int64_t offset) {
  int64_t done = 0;
  while (done < count) {
    const int64_t n = Transfer(false, to + done, count - done, offset + done);
    if (n <= 0) return done > 0 ? done : n;
    done += n;
    // A regular file reads short only at its end: asking again would only read nothing.
    if (seekable_) break;
  }
  return done;
}

int64_t TFileStream::WriteAt(const char* from, int64_t count, int64_t offset) {
  int64_t done = 0;
  while (done < count) {
    const int64_t n = Transfer(true, const_cast<char*>(from) + done, count - done, offset + done);
    if (n <= 0) {
      writeError_ = n < 0 ? errno : ENOSPC;
      break;
    }
    done += n;
  }
  return done;
}

bool TFileStream::WriteBack() {
  const bool pending = bufferDirty_;
  bufferDirty_ = false;
  const int64_t length = std::exchange(bufferLength_, 0);
  return !pending || WriteAt(buffer_.get(), length, bufferStart_) == length;
}

std::string TFileStream::ReadAll() {
  // A whole small file would otherwise make the 16 KB buffer and pass through it.
  if (!ReadsRestStraight()) return TStream::ReadAll();
  if (openedSize_ >= 0) {
    // The size seen at opening, and one byte more: a short read of a regular file ends at its end,
    // so a file that has not grown since is read whole without asking its size again.
    const int64_t expected = std::max<int64_t>(openedSize_ - position_, 0);
    std::string bytes(size_t(expected) + 1, '\0');
    const int64_t n = ReadAt(bytes.data(), expected + 1, position_);
    if (n < 0) throw EReadError("Stream read error");
    position_ += n;
    bytes.resize(size_t(n));
    if (n <= expected) return bytes;
    openedSize_ = -1;  // it has grown: the rest by its size now
    return bytes + ReadAll();
  }
  const int64_t n = std::max<int64_t>(Remaining(), 0);
  std::string bytes(size_t(n), '\0');
  if (n != 0 && ReadAt(bytes.data(), n, position_) != n) throw EReadError("Stream read error");
  position_ += n;
  return bytes;
}

size_t TFileStream::ReadRest(std::unique_ptr<uint8_t[]>& block) {
  if (!ReadsRestStraight() || openedSize_ < 0) return TStream::ReadRest(block);
  // As ReadAll: the size seen at opening and one byte more, which tells a file grown since.
  const int64_t expected = std::max<int64_t>(openedSize_ - position_, 0);
  block = std::make_unique_for_overwrite<uint8_t[]>(size_t(expected) + 1);
  const int64_t n = ReadAt(reinterpret_cast<char*>(block.get()), expected + 1, position_);
  if (n < 0) throw EReadError("Stream read error");
  position_ += n;
  if (n <= expected) {
    block[size_t(n)] = 0;
    return size_t(n);
  }
  openedSize_ = -1;  // it has grown: the rest by its size now
  std::unique_ptr<uint8_t[]> rest;
  const size_t more = ReadRest(rest);
  auto whole = std::make_unique_for_overwrite<uint8_t[]>(size_t(n) + more + 1);
  std::memcpy(whole.get(), block.get(), size_t(n));
  std::memcpy(whole.get() + n, rest.get(), more + 1);  // with its closing zero
  block = std::move(whole);
  return size_t(n) + more;
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  if (bufferDirty_) WriteBack();  // a failure stays for Flush to report
  char* to = static_cast<char*>(buffer);
  int64_t done = 0;
  for (bool filled = false;;) {
    const int64_t held = bufferStart_ + bufferLength_ - position_;
    if (position_ >= bufferStart_ && held > 0) {
      const int64_t n = std::min(count - done, held);
      std::memcpy(to + done, buffer_.get() + (position_ - bufferStart_), size_t(n));
      done += n;
      position_ += n;
    }
    const int64_t left = count - done;
    // A regular file fills the buffer short only at its end; a pipe may have more to come.
    if (left == 0 || (filled && seekable_ && bufferLength_ < bufferCapacity_)) break;
    // A large read, or one that takes the rest of the file as it was when opened (a reader taking a
    // small file whole), goes straight to the caller's memory: the buffer would serve no later read.
    const bool takesTheRest = seekable_ && openedSize_ >= 0 && position_ + left >= openedSize_;
    if (left >= kFileBufferSize || takesTheRest) {
      const int64_t n = std::max<int64_t>(ReadAt(to + done, left, position_), 0);
      done += n;
      position_ += n;
      break;
    }
    // One call: a pipe gives what it has, without waiting for a whole buffer.
    bufferStart_ = position_;
    char* buffer = Buffer(false);
    bufferLength_ = std::max<int64_t>(Transfer(false, buffer, bufferCapacity_, bufferStart_), 0);
    if (bufferLength_ == 0) break;
    filled = true;
  }
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const char* from = static_cast<const char*>(buffer);
  const bool appends = bufferDirty_ && position_ == bufferStart_ + bufferLength_;
  if (!appends || bufferLength_ + count > kFileBufferSize) {
    if (!WriteBack()) return 0;  // also drops bytes read ahead, which this write may change
  }
  if (count >= kFileBufferSize) {
    const int64_t n = WriteAt(from, count, position_);
    position_ += n;
    return n;
  }
  if (!bufferDirty_) {
    bufferDirty_ = true;
    bufferStart_ = position_;
  }
  std::memcpy(Buffer(true) + bufferLength_, from, size_t(count));
  bufferLength_ += count;
  position_ += count;
  return count;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int64_t base = origin == TSeekOrigin::soBeginning ? 0
                     : origin == TSeekOrigin::soCurrent   ? position_
                                                          : Size();
  if (base < 0 || base + offset < 0) return -1;
  position_ = base + offset;
  return position_;
}

int64_t TFileStream::Size() {
  struct stat status;
  if (fstat(fd_, &status) != 0) return -1;
  int64_t size = S_ISREG(status.st_mode) ? int64_t(status.st_size) : seekable_ ? lseek(fd_, 0, SEEK_END) : -1;
  if (bufferDirty_) size = std::max(size, bufferStart_ + bufferLength_);
  return size;
}

void TFileStream::SetSize(int64_t size) {
  Flush();
  bufferLength_ = 0;  // bytes read ahead may be cut off
  if (ftruncate(fd_, size) != 0)
    throw EWriteError("Cannot resize file \"" + fileName_ + "\". " + std::strerror(errno));
}

void TFileStream::Flush() {
  if (!WriteBack() || writeError_ != 0)
    throw EWriteError("Cannot write file \"" + fileName_ + "\". " + std::strerror(writeError_));
}

// ---- TMemoryStream

TMemoryStream::TMemoryStream(std::string bytes) : data_(std::move(bytes)) {}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  int64_t n = std::clamp<int64_t>(Size() - pos_, 0, std::max<int64_t>(count, 0));
  if (n > 0) std::memcpy(buffer, data_.data() + pos_, size_t(n));
  pos_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  if (pos_ + count > Size()) data_.resize(size_t(pos_ + count));
  std::memcpy(data_.data() + pos_, buffer, size_t(count));
  pos_ += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == TSeekOrigin::soBeginning ? 0
               : origin == TSeekOrigin::soCurrent   ? pos_
                                                    : Size();
  pos_ = std::max<int64_t>(base + offset, 0);
  return pos_;
}

void TMemoryStream::SetSize(int64_t size) {
  data_.resize(size_t(std::max<int64_t>(size, 0)));
  pos_ = std::min(pos_, Size());
}

void TMemoryStream::Clear() {
  data_.clear();
  pos_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  data_ = source.ReadAll();
  pos_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead);
  LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& dest) { dest.WriteBuffer(data_.data(), Size()); }

void TMemoryStream::SaveToFile(const std::string& fileName) {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
  file.Flush();
}

}  // namespace kv
