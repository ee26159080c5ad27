#include "platform/streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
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

// ---- TFileStream

TFileStream::TFileStream(const std::string& fileName, unsigned mode) : fileName_(fileName) {
  if (mode == fmCreate) {
    file_ = std::fopen(fileName.c_str(), "w+b");
    if (!file_)
      throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
    return;
  }
  readOnly_ = (mode & 3) == fmOpenRead;
  const char* how = readOnly_ ? "rb" : "r+b";
  file_ = std::fopen(fileName.c_str(), how);
  if (!file_) throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
}

TFileStream::~TFileStream() {
  if (file_) std::fclose(file_);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  return int64_t(std::fread(buffer, 1, size_t(count), file_));
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  return int64_t(std::fwrite(buffer, 1, size_t(count), file_));
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  // Asking for the position keeps the read buffer (fseeko drops it and calls lseek). At the end of
  // the file the seek still runs: it forgets the end, so a file that grew reads on.
  if (offset == 0 && origin == TSeekOrigin::soCurrent && !std::feof(file_)) return ftello(file_);
  int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
             : origin == TSeekOrigin::soCurrent   ? SEEK_CUR
                                                  : SEEK_END;
  if (fseeko(file_, offset, whence) != 0) return -1;
  return ftello(file_);
}

int64_t TFileStream::Size() {
  struct stat status;
  if (readOnly_ && fstat(fileno(file_), &status) == 0 && S_ISREG(status.st_mode)) return status.st_size;
  return TStream::Size();
}

void TFileStream::SetSize(int64_t size) {
  std::fflush(file_);
  if (ftruncate(fileno(file_), size) != 0)
    throw EWriteError("Cannot resize file \"" + fileName_ + "\". " + std::strerror(errno));
}

void TFileStream::Flush() {
  if (std::fflush(file_) != 0 || std::ferror(file_))
    throw EWriteError("Cannot write file \"" + fileName_ + "\". " + std::strerror(errno));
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
