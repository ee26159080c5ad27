/*
 * Stores values as a one-byte type tag followed by a little-endian payload, and reads them back by
 * letting the tag choose the decoding. The writer's output all goes through its Write; the
 * reader's bytes all come through its Read, which checks the data left first. Floats pass through
 * the pair of ten-byte conversions below. Tags tell the type of a value but not its meaning, so
 * reads must follow the order of the writes.
 */
#include "core/persist/binary_archive.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/exceptions.h"
#include "platform/text_encoding.h"
#include "platform/text_utils.h"

namespace kv {

KV_CLASS_IMPL(TVirtualWriter, TObject)
KV_CLASS_IMPL(TVirtualReader, TObject)
KV_CLASS_IMPL(TBinaryWriter, TVirtualWriter)
KV_CLASS_IMPL(TBinaryReader, TVirtualReader)

// ---- x87 extended floats: sign, 15-bit exponent (bias 16383), 64-bit mantissa with explicit 1

void DoubleToExtended(double value, uint8_t out[10]) {
  // Splits the double into its fields and rebuilds them in the wider format. 1.0 has exponent 1023
  // and fraction 0, giving exponent 16383 and mantissa 2^63: seven zero bytes, then 80 FF 3F. Zero
  // enters none of the branches, so only its sign is stored and -0.0 survives.
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  uint16_t sign = uint16_t((bits >> 48) & 0x8000);
  int exponent = int((bits >> 52) & 0x7FF);
  uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
  uint64_t mantissa = 0;
  uint16_t biased = 0;
  if (exponent == 0x7FF) {  // infinity or NaN
    biased = 0x7FFF;
    // Shifting by 11 puts the 52 fraction bits directly below the explicit leading 1 in bit 63.
    mantissa = (uint64_t(1) << 63) | (fraction << 11);
    if (fraction) mantissa |= uint64_t(1) << 62;  // quiet NaN
  } else if (exponent != 0) {
    biased = uint16_t(exponent - 1023 + 16383);
    mantissa = (uint64_t(1) << 63) | (fraction << 11);
  } else if (fraction != 0) {  // subnormal double: normalise, extended has the range
    // A subnormal is fraction x 2^-1074 with no implied 1, so its highest set bit is moved up to
    // bit 63. Fraction 1 has top 0 and gets exponent 15309.
    int top = 63 - __builtin_clzll(fraction);
    mantissa = fraction << (63 - top);
    biased = uint16_t(top - 1074 + 16383);
  }
  uint16_t head = sign | biased;
  for (int i = 0; i < 8; ++i) out[i] = uint8_t(mantissa >> (8 * i));
  out[8] = uint8_t(head);
  out[9] = uint8_t(head >> 8);
}

double ExtendedToDouble(const uint8_t in[10]) {
  // The value is mantissa x 2^(exponent - 16383 - 63). The conversion to double rounds to 53 bits,
  // which loses nothing for mantissas made by DoubleToExtended.
  uint64_t mantissa = 0;
  for (int i = 0; i < 8; ++i) mantissa |= uint64_t(in[i]) << (8 * i);
  uint16_t head = uint16_t(in[8] | (in[9] << 8));
  bool negative = head & 0x8000;
  int biased = head & 0x7FFF;
  double magnitude;
  if (biased != 0x7FFF) {
    magnitude = std::ldexp(double(mantissa), (biased == 0 ? 1 : biased) - 16383 - 63);
  } else if ((mantissa << 1) == 0) {
    // The test shifts out the explicit leading bit, so infinity is recognised whether or not that
    // bit is set.
    magnitude = HUGE_VAL;
  } else {
    // A NaN keeps its payload, so that an archive read and written again is the same.
    constexpr uint64_t kFraction = (uint64_t(1) << 52) - 1, kQuiet = uint64_t(1) << 51;
    uint64_t bits = uint64_t(0x7FF) << 52 | ((mantissa >> 11) & kFraction);
    // A payload held only in the low 11 bits is shifted away, and a zero fraction would turn the
    // NaN into infinity.
    if ((bits & kFraction) == 0) bits |= kQuiet;
    std::memcpy(&magnitude, &bits, 8);
  }
  return negative ? -magnitude : magnitude;
}

// ---- TBinaryWriter

std::unique_ptr<TVirtualWriter> TBinaryWriter::New(TStream& stream) {
  return std::make_unique<TBinaryWriter>(stream);
}

void TBinaryWriter::Write(const void* buffer, int64_t count) { Stream().WriteBuffer(buffer, count); }

void TBinaryWriter::WriteType(TValueType type) { Write(&type, 1); }

void TBinaryWriter::WriteInteger(int32_t value) {
  // Takes the shortest form that holds the value, tag included: 127 needs two bytes, 128 three and
  // 32768 five.
  if (value >= -128 && value <= 127) {
    WriteType(vaInt8);
    int8_t v = int8_t(value);
    Write(&v, 1);
  } else if (value >= -32768 && value <= 32767) {
    WriteType(vaInt16);
    uint8_t v[2] = {uint8_t(value), uint8_t(value >> 8)};
    Write(v, 2);
  } else {
    WriteType(vaInt32);
    uint8_t v[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    Write(v, 4);
  }
}

void TBinaryWriter::WriteBoolean(bool value) { WriteType(value ? vaTrue : vaFalse); }

void TBinaryWriter::WriteString(const std::string& value) {
  if (value.size() < 256) {
    WriteType(vaString);
    uint8_t n = uint8_t(value.size());
    Write(&n, 1);
  } else {
    // The reader takes the length as a signed 32-bit number. Checking before the tag is written
    // leaves no half-written value behind.
    if (value.size() > INT32_MAX) throw EWriteError("String too long for an archive");
    WriteType(vaLString);
    uint32_t n = uint32_t(value.size());
    uint8_t v[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    Write(v, 4);
  }
  Write(value.data(), int64_t(value.size()));
}

void TBinaryWriter::WriteFloat(double value) {
  WriteType(vaExtended);
  uint8_t bytes[10];
  DoubleToExtended(value, bytes);
  Write(bytes, 10);
}

void TBinaryWriter::WriteListBegin() { WriteType(vaList); }

void TBinaryWriter::WriteListEnd() { WriteType(vaNull); }

void WriteClassReference(TVirtualWriter& writer, const TClassInfo* cls,
                         std::vector<const TClassInfo*>& named) {
  // The first use of a class writes its name and gives it the next index; later uses write that
  // index. Classes A, B, A give "A", "B", 0. The same `named` list must serve all references that
  // share the numbering.
  auto known = std::find(named.begin(), named.end(), cls);
  if (known != named.end()) {
    writer.WriteInteger(int32_t(known - named.begin()));
    return;
  }
  writer.WriteString(cls->Name);
  named.push_back(cls);
}

// ---- TBinaryReader

namespace {

uint32_t LittleEndian32(const uint8_t* b) {
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// UTF-16 code units to Windows-1252; a surrogate pair is one character.
std::string Utf16ToCp1252(const std::vector<uint8_t>& bytes) {
  std::string out;
  size_t n = bytes.size() / 2;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    char32_t unit = char32_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    // The low half of a pair is skipped and only the high unit is converted, so the pair adds one
    // result. The bound on i keeps the look-ahead inside the data.
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < n) {
      char32_t low = char32_t(bytes[2 * i + 2] | bytes[2 * i + 3] << 8);
      if (low >= 0xDC00 && low < 0xE000) ++i;
    }
    out += CodePointToCp1252(unit);
  }
  return out;
}

// UTF-8 to Windows-1252 the lenient way of the reference conversion: the lead byte alone says how
// many bytes follow (0 to 5), and characters outside the code page become '?'.
std::string LenientUtf8ToCp1252(const std::vector<uint8_t>& bytes) {
  static constexpr uint32_t kOffsets[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                           0x03C82080u, 0xFA082080u, 0x82082080u};
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    uint8_t lead = bytes[i];
    // A stray continuation byte (80 to BF) counts as a character of its own.
    int extra = lead < 0xC0 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF8 ? 3 : lead < 0xFC ? 4 : 5;
    if (i + extra >= bytes.size()) {  // the last character is cut off
      out += '?';
      break;
    }
    uint32_t ch = 0;
    for (int k = 0; k <= extra; ++k) {
      ch += bytes[i + k];
      if (k < extra) ch <<= 6;
    }
    // The sum still contains the marker bits of the lead and following bytes; the offset removes
    // them at once. C3 A9 gives 30C0 + A9 = 3169, less 3080 is E9. Malformed following bytes can
    // wrap below zero, which the range test turns into '?'.
    ch -= kOffsets[extra];
    i += size_t(extra) + 1;
    out += ch > 0x7FFFFFFF ? '?' : CodePointToCp1252(char32_t(ch));
  }
  return out;
}

}  // namespace

std::unique_ptr<TVirtualReader> TBinaryReader::New(TStream& stream) {
  return std::make_unique<TBinaryReader>(stream);
}

void TBinaryReader::Read(void* buffer, int64_t count) {
  // Checked before anything is read, so a failure leaves both buffer and position untouched.
  if (count < 0 || count > Stream().Remaining())
    throw EReadError(Format("Archive data ends early: %lld bytes expected, %lld left",
                            static_cast<long long>(count), static_cast<long long>(Stream().Remaining())));
  Stream().ReadBuffer(buffer, count);
}

TValueType TBinaryReader::ReadType() {
  uint8_t type;
  Read(&type, 1);
  return TValueType(type);
}

TValueType TBinaryReader::NextValueType() {
  TValueType type = ReadType();
  // Steps back over the tag, so the next read sees it again; the stream must be able to seek.
  Stream().Seek(-1, TSeekOrigin::soCurrent);
  return type;
}

void TBinaryReader::ReadTypeError() const {
  // Always throws, which is why callers return nothing after it. The offending tag has been
  // consumed by then.
  throw EReadError(Format("%s, read type error", ClassName()));
}

int32_t TBinaryReader::ReadLength(int unitSize) {
  uint8_t b[4];
  Read(b, 4);
  int32_t length = int32_t(LittleEndian32(b));
  // Rejects a corrupt length before the caller allocates for it. The product is 64-bit, as a large
  // length times 2 would overflow an int.
  if (length < 0 || int64_t(length) * unitSize > Stream().Remaining())
    throw EReadError(Format("Archive string length %d exceeds the data left", length));
  return length;
}

int32_t TBinaryReader::ReadInteger() {
  uint8_t b[4];
  switch (ReadType()) {
    case vaInt8:
      Read(b, 1);
      // The cast restores the sign: byte FF becomes -1.
      return int8_t(b[0]);
    case vaInt16:
      Read(b, 2);
      return int16_t(uint16_t(b[0] | b[1] << 8));
    case vaInt32:
      Read(b, 4);
      return int32_t(LittleEndian32(b));
    default:
      ReadTypeError();
  }
}

bool TBinaryReader::ReadBoolean() {
  switch (ReadType()) {
    case vaTrue: return true;
    case vaFalse: return false;
    default: ReadTypeError();
  }
}

std::string TBinaryReader::ReadString() {
  // The first two forms return their bytes as stored; the wide and UTF-8 forms are converted to
  // Windows-1252.
  switch (ReadType()) {
    case vaString: {
      uint8_t n;
      Read(&n, 1);
      std::string s(n, '\0');
      Read(s.data(), n);
      return s;
    }
    case vaLString: {
      int32_t n = ReadLength(1);
      std::string s(size_t(n), '\0');
      Read(s.data(), n);
      return s;
    }
    case vaWString: {
      std::vector<uint8_t> units(size_t(ReadLength(2)) * 2);
      Read(units.data(), int64_t(units.size()));
      return Utf16ToCp1252(units);
    }
    case vaUTF8String: {
      std::vector<uint8_t> bytes(size_t(ReadLength(1)));
      Read(bytes.data(), int64_t(bytes.size()));
      return LenientUtf8ToCp1252(bytes);
    }
    default:
      ReadTypeError();
  }
}

double TBinaryReader::ReadFloat() {
  if (ReadType() != vaExtended) ReadTypeError();
  uint8_t bytes[10];
  Read(bytes, 10);
  return ExtendedToDouble(bytes);
}

void TBinaryReader::ReadListBegin() {
  if (ReadType() != vaList) ReadTypeError();
  // Limits how deep nested lists can take a recursive reader. ReadListEnd lowers the count, so the
  // two calls must be paired.
  if (++listDepth_ > kMaxListDepth + AllowedNesting())
    throw EReadError(Format("Archive lists nested deeper than %d", kMaxListDepth));
}

void TBinaryReader::ReadListEnd() {
  if (ReadType() != vaNull) ReadTypeError();
  --listDepth_;
}

// Only peeks: after a loop on this test, ReadListEnd must still consume the end marker.
bool TBinaryReader::EndOfList() { return NextValueType() == vaNull; }

}  // namespace kv
