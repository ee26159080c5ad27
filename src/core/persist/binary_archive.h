// Archive writers and readers: the typed value encoding every engine archive is made of.
// Each value is one type byte followed by its payload, little-endian and packed; the type bytes are
// those of the platform's component streams, so both understand the same bytes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/class_registry.h"
#include "platform/streams.h"

namespace kv {

// Type bytes of archive values.
enum TValueType : uint8_t {
  vaNull = 0,         // list end
  vaList = 1,         // list begin
  vaInt8 = 2,         // integer in -128..127, 1 byte
  vaInt16 = 3,        // integer in -32768..32767, 2 bytes
  vaInt32 = 4,        // any other integer, 4 bytes
  vaExtended = 5,     // float, 10-byte x87 extended
  vaString = 6,       // string below 256 characters: 1-byte length, characters
  vaFalse = 8,        // boolean false, no payload
  vaTrue = 9,         // boolean true, no payload
  vaLString = 12,     // string of 256 characters or more: 4-byte length, characters
  vaWString = 18,     // read only: 4-byte count, UTF-16 code units
  vaUTF8String = 20,  // read only: 4-byte byte count, UTF-8 bytes
};

// Writes typed values to the stream it is bound to.
class TVirtualWriter : public TObject {
  KV_CLASS(TVirtualWriter)
public:
  explicit TVirtualWriter(TStream& stream) : stream_(stream) {}
  TStream& Stream() const { return stream_; }
  // Raw bytes without a type byte.
  virtual void Write(const void* buffer, int64_t count) = 0;
  virtual void WriteInteger(int32_t value) = 0;
  virtual void WriteBoolean(bool value) = 0;
  // The string's bytes as stored (Windows-1252 text).
  virtual void WriteString(const std::string& value) = 0;
  virtual void WriteFloat(double value) = 0;
  virtual void WriteListBegin() = 0;
  virtual void WriteListEnd() = 0;

private:
  TStream& stream_;
};

// Reads typed values from the stream it is bound to. Every typed read checks the type byte
// before it takes the payload and raises EReadError "<reader class>, read type error" on a
// mismatch; data that ends early, or a length beyond the data left, raises EReadError too.
class TVirtualReader : public TObject {
  KV_CLASS(TVirtualReader)
public:
  explicit TVirtualReader(TStream& stream) : stream_(stream) {}
  TStream& Stream() const { return stream_; }
  // Raw bytes without a type byte.
  virtual void Read(void* buffer, int64_t count) = 0;
  // The type byte of the next value; the stream position is unchanged.
  virtual TValueType NextValueType() = 0;
  virtual int32_t ReadInteger() = 0;
  virtual bool ReadBoolean() = 0;
  virtual std::string ReadString() = 0;
  virtual double ReadFloat() = 0;
  virtual void ReadListBegin() = 0;
  virtual void ReadListEnd() = 0;
  // True exactly when the next value is a list end.
  virtual bool EndOfList() = 0;

  // Nesting a caller follows with a stack of its own, not by recursion: that many more levels of
  // lists pass the reader's limit on nesting (negative to give them back).
  void AllowNesting(int levels) { allowedNesting_ += levels; }
  int AllowedNesting() const { return allowedNesting_; }

private:
  TStream& stream_;
  int allowedNesting_ = 0;
};

// Makers of writers and readers on a stream (the "writer class" and "reader class" of the archive
// operations); nullptr stands for the binary ones.
using TVirtualWriterClass = std::unique_ptr<TVirtualWriter> (*)(TStream& stream);
using TVirtualReaderClass = std::unique_ptr<TVirtualReader> (*)(TStream& stream);

// The binary archive writer.
class TBinaryWriter : public TVirtualWriter {
  KV_CLASS(TBinaryWriter)
public:
  using TVirtualWriter::TVirtualWriter;
  static std::unique_ptr<TVirtualWriter> New(TStream& stream);
  void Write(const void* buffer, int64_t count) override;
  void WriteInteger(int32_t value) override;
  void WriteBoolean(bool value) override;
  void WriteString(const std::string& value) override;
  void WriteFloat(double value) override;
  void WriteListBegin() override;
  void WriteListEnd() override;

private:
  void WriteType(TValueType type);
};

// The binary archive reader.
class TBinaryReader : public TVirtualReader {
  KV_CLASS(TBinaryReader)
public:
  // Deepest nesting of lists a reader follows; deeper archives are refused as corrupt.
  static constexpr int kMaxListDepth = 256;

  using TVirtualReader::TVirtualReader;
  static std::unique_ptr<TVirtualReader> New(TStream& stream);
  void Read(void* buffer, int64_t count) override;
  TValueType NextValueType() override;
  int32_t ReadInteger() override;
  bool ReadBoolean() override;
  std::string ReadString() override;
  double ReadFloat() override;
  void ReadListBegin() override;
  void ReadListEnd() override;
  bool EndOfList() override;

private:
  TValueType ReadType();
  [[noreturn]] void ReadTypeError() const;
  // Reads a 4-byte length and checks that `unitSize` x length bytes are left.
  int32_t ReadLength(int unitSize);
  int listDepth_ = 0;
};

// Writes `cls` as its class name the first time it occurs in `named` (and appends it there),
// afterwards as its index in `named`: how object lists and item collections name item classes.
void WriteClassReference(TVirtualWriter& writer, const TClassInfo* cls,
                         std::vector<const TClassInfo*>& named);

// The 10 bytes of an x87 extended float holding `value`, and back.
void DoubleToExtended(double value, uint8_t out[10]);
double ExtendedToDouble(const uint8_t in[10]);

}  // namespace kv
