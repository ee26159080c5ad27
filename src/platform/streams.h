// Byte streams: the abstract stream, files, memory blocks and strings.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/class_registry.h"

namespace kv {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// A sequence of bytes with a position; Read and Write move it.
class TStream : public TObject {
  KV_CLASS(TStream)
public:
  // Reads up to `count` bytes; returns how many were read (0 at the end).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // Writes up to `count` bytes; returns how many were written.
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Moves the position; returns the new position.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t Size();
  virtual void SetSize(int64_t size) = 0;
  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
  // Bytes from the position to the end.
  int64_t Remaining() { return Size() - Position(); }

  // Read or write exactly `count` bytes, or raise EReadError "Stream read error" /
  // EWriteError "Stream write error".
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies `count` bytes from `source` (all of it from its start when count is 0).
  int64_t CopyFrom(TStream& source, int64_t count);
  // Everything from the position to the end as a byte string.
  std::string ReadAll();
  // Hands buffered bytes to their destination; raises EWriteError when they cannot be written.
  virtual void Flush() {}
};

// Open modes of TFileStream.
enum TFileMode : unsigned {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmCreate = 0xFF00,
  // Sharing flags, accepted and ignored: Linux has no mandatory file locks.
  fmShareDenyWrite = 0x0020,
  fmShareDenyNone = 0x0040,
};

// A file on disk. Raises EFOpenError / EFCreateError naming the file when it cannot be opened.
class TFileStream : public TStream {
  KV_CLASS(TFileStream)
public:
  TFileStream(const std::string& fileName, unsigned mode);
  ~TFileStream() override;
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  // A regular file opened for reading answers from its status, without seeking.
  int64_t Size() override;
  void SetSize(int64_t size) override;
  // Writers call it once done: a full disk may only show when the buffer reaches the file, and
  // the destructor cannot report it.
  void Flush() override;
  const std::string& FileName() const { return fileName_; }

private:
  std::string fileName_;
  std::FILE* file_ = nullptr;
  bool readOnly_ = false;
};

// A growable block of memory.
class TMemoryStream : public TStream {
  KV_CLASS(TMemoryStream)
public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string bytes);
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return int64_t(data_.size()); }
  void SetSize(int64_t size) override;
  void Clear();
  const char* Memory() const { return data_.data(); }
  char* Memory() { return data_.data(); }
  const std::string& Bytes() const { return data_; }
  void LoadFromStream(TStream& source);
  void LoadFromFile(const std::string& fileName);
  void SaveToStream(TStream& dest);
  void SaveToFile(const std::string& fileName);

protected:
  std::string data_;
  int64_t pos_ = 0;
};

// A memory stream over a byte string.
class TStringStream : public TMemoryStream {
  KV_CLASS(TStringStream)
public:
  explicit TStringStream(std::string bytes = {}) : TMemoryStream(std::move(bytes)) {}
  const std::string& DataString() const { return data_; }
};

}  // namespace kv
