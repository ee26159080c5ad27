// Byte streams: the abstract stream, files, memory blocks and strings.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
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
  virtual std::string ReadAll();
  // Everything from the position to the end into a new block that is not cleared first (`block`),
  // followed by one zero byte that the length returned does not count (text readers may look one
  // past the end, as at a string's terminator).
  virtual size_t ReadRest(std::unique_ptr<uint8_t[]>& block);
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

// A file on disk, read and written through its descriptor at the stream's own position (pread,
// pwrite: no seeking calls) with one buffer that holds either bytes read ahead or bytes not yet
// written. Reads and writes at least a buffer long go straight to the file. Raises EFOpenError /
// EFCreateError naming the file when it cannot be opened.
class TFileStream : public TStream {
  KV_CLASS(TFileStream)
public:
  TFileStream(const std::string& fileName, unsigned mode);
  // Opens an existing file (any mode but fmCreate) only when the name leads, through links, to a
  // regular file; nullptr when it leads to nothing or to something else (a folder, a FIFO, a
  // device), which is only opened without waiting, to be told apart, and closed at once. Raises
  // EFOpenError as the constructor does when a regular file cannot be opened.
  static std::unique_ptr<TFileStream> OpenRegularFile(const std::string& fileName, unsigned mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  // Reads past the end of the file read 0 bytes, and read on when the file has grown since.
  int64_t Read(void* buffer, int64_t count) override;
  // Writes into the buffer; a failure to hand it to the file shows as a short count here or in Flush.
  int64_t Write(const void* buffer, int64_t count) override;
  // Returns the new position, or -1 (the position unchanged) for a negative one.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  // The file's size from its status, counting bytes still in the write buffer.
  int64_t Size() override;
  void SetSize(int64_t size) override;
  // Writers call it once done: a full disk may only show when the buffer reaches the file, and
  // the destructor cannot report it.
  void Flush() override;
  // A regular file's rest is read straight into the string, without the buffer; a file opened by
  // OpenRegularFile is read up to its end without asking its size again.
  std::string ReadAll() override;
  // As ReadAll, into a block that is not cleared first: a file opened by OpenRegularFile is read
  // without asking its size.
  size_t ReadRest(std::unique_ptr<uint8_t[]>& block) override;
  const std::string& FileName() const { return fileName_; }
  // The file's size when OpenRegularFile opened it, -1 when not known (other constructors, or the
  // file has since been seen to grow): a reader of a file it does not write may take it for Size()
  // without asking the file again.
  int64_t SizeWhenOpened() const { return openedSize_; }

private:
  struct TOpenDescriptor {
    int fd;
  };
  TFileStream(const std::string& fileName, TOpenDescriptor opened, int64_t openedSize)
      : fileName_(fileName), fd_(opened.fd), openedSize_(openedSize) {}
  // Whether the rest is read straight from the file, not through the buffer or the base class.
  bool ReadsRestStraight() const {
    const bool buffered = position_ >= bufferStart_ && position_ < bufferStart_ + bufferLength_;
    return seekable_ && !bufferDirty_ && !buffered;
  }
  // Hands the unwritten bytes to the file; false (errno kept in writeError_) when that fails.
  bool WriteBack();
  // One read or write call at `offset` (plain read and write once the file shows it cannot seek),
  // repeated when a signal interrupts it.
  int64_t Transfer(bool writing, char* data, int64_t count, int64_t offset);
  // Whole reads and writes at `offset`, repeated over short counts; the count done, or -1.
  int64_t ReadAt(char* to, int64_t count, int64_t offset);
  int64_t WriteAt(const char* from, int64_t count, int64_t offset);
  // The buffer, made or enlarged (only while it holds no bytes) on first use; reading a file of
  // known size needs less than writing.
  char* Buffer(bool writing);

  std::string fileName_;
  int fd_ = -1;
  int64_t position_ = 0;
  std::unique_ptr<char[]> buffer_;  // made on first buffered use
  int64_t bufferCapacity_ = 0;      // bytes buffer_ holds room for
  int64_t bufferStart_ = 0;         // the file offset of buffer_[0]
  int64_t bufferLength_ = 0;        // bytes held
  bool bufferDirty_ = false;        // held bytes are unwritten, not read ahead
  bool seekable_ = true;            // false for pipes and terminals: plain read and write
  int writeError_ = 0;              // errno of a failed write, reported by Flush
  int64_t openedSize_ = -1;         // the size the file had when opened, -1 when not known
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
