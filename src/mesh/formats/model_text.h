// Lines, fields and numbers of text model files (MD5, SMD, STL, TIN, PLY, GTS, the MD3 animation
// configuration): lines break as a string list breaks them, fields split like a comma text, numbers
// read with either decimal separator or scanned within one line.
#pragma once
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/math/vector_types.h"
#include "core/persist/base_list.h"
#include "core/persist/byte_reader.h"
#include "mesh/base_mesh.h"
#include "mesh/formats/obj_text.h"

namespace kv {

// The fields of a line split like a comma text: commas separate fields, blanks and control
// characters end a field and are skipped between fields, a field starting with a double quote runs
// to the closing quote and loses its quotes ("" inside it stands for one quote). The fields view the
// split text, which must outlive them, or copies of their own where quotes were undoubled.
class TCommaFields {
public:
  void Split(std::string_view text);
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::string_view operator[](size_t i) const { return count_ <= kInlineFields ? inline_[i] : spilled_[i]; }

private:
  // The fields of most lines fit in the object itself: a small load reads its lines without a
  // block for them. A longer line's fields all move to the spilled list.
  static constexpr size_t kInlineFields = 16;
  void Add(std::string_view field) {
    if (count_ < kInlineFields) inline_[count_++] = field;
    else Spill(field);
  }
  void Spill(std::string_view field);

  size_t count_ = 0;
  std::array<std::string_view, kInlineFields> inline_;
  std::vector<std::string_view> spilled_;
  std::vector<std::unique_ptr<std::string>> undoubled_;
};

// The fields of `text` as strings.
std::vector<std::string> SplitCommaText(std::string_view text);
// The field as a number with "." or "," as decimal separator; 0 for a field that is no number.
float FieldFloat(std::string_view field);
// As FieldFloat; false, with `value` untouched, for a number beyond the range of a float.
bool FieldFloatInRange(std::string_view field, float& value);
// The field as a 32-bit decimal integer; EConvertError "'<field>' is not a valid integer value".
int FieldInt(std::string_view field);

}  // namespace kv

namespace kv::model_text {

// The lines of a text, one at a time: CR LF, CR or LF ends a line, and the last line needs no break.
class TTextLines {
public:
  explicit TTextLines(std::string_view text) : text_(text) {}
  // The next line into `line`; false when the text is used up.
  bool Next(std::string_view& line) {
    if (at_ >= text_.size()) return false;
    const size_t end = obj_text::FindLineEnd(text_, at_);
    line = text_.substr(at_, end - at_);
    lastLineEnded_ = end < text_.size();
    at_ = end;
    if (at_ < text_.size() && text_[at_++] == '\r' && at_ < text_.size() && text_[at_] == '\n') ++at_;
    ++number_;
    return true;
  }
  // The 1-based number of the line Next gave last (0 before the first).
  int Number() const { return number_; }
  // Whether the line Next gave last ran to the end of the text without a line break: the text may
  // have been cut off in it.
  bool LastLineCutOff() const { return !lastLineEnded_; }
  // The lines not yet given, counted without taking them.
  size_t CountLeft() const {
    TTextLines rest = *this;
    std::string_view line;
    size_t count = 0;
    while (rest.Next(line)) ++count;
    return count;
  }

private:
  std::string_view text_;
  size_t at_ = 0;
  int number_ = 0;
  bool lastLineEnded_ = true;
};

// The fields of one line, separated by blanks and tabs, and its points, found from masks of 16
// bytes at a time: where each field starts and ends no longer hangs on reading the field before
// it, so a reader can convert them side by side.
class TLineFields {
public:
  // The bytes a line is looked for in; Scan may read them all.
  static constexpr int kWindow = 128;

  // Finds the fields of the line at `line`, which must have kWindow readable bytes, up to its
  // first CR or LF; false when there is none within kWindow bytes.
  bool Scan(const char* line) {
    uint64_t separators[2] = {0, 0}, breaks[2] = {0, 0}, points[2] = {0, 0};
    for (int chunk = 0; chunk < kWindow / 16; ++chunk) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 16 * chunk));
      auto mask = [&](char a, char b) {
        const __m128i equal = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(a)), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(b)));
        return uint64_t(unsigned(_mm_movemask_epi8(equal))) << (16 * (chunk % 4));
      };
      separators[chunk / 4] |= mask(' ', '\t');
      breaks[chunk / 4] |= mask('\r', '\n');
      points[chunk / 4] |= mask('.', '.');
      // Lines of a file run to much the same length, so this test guesses right: no chunk past
      // the pair holding the line's end is looked at.
      if (chunk % 2 == 1 && breaks[chunk / 4]) break;
    }
    if (breaks[0]) {
      lineEnd_ = std::countr_zero(breaks[0]);
    } else if (breaks[1]) {
      lineEnd_ = 64 + std::countr_zero(breaks[1]);
    } else {
      return false;
    }
    // Field bytes: neither separator nor break, before the line's end.
    uint64_t fields[2];
    for (int k = 0; k < 2; ++k) {
      const int below = std::clamp(lineEnd_ - 64 * k, 0, 64);
      const uint64_t within = below == 64 ? ~uint64_t(0) : (uint64_t(1) << below) - 1;
      fields[k] = ~(separators[k] | breaks[k]) & within;
      points[k] &= within;
    }
    // A field starts at a field byte after none, and ends at a byte that is none after one.
    const uint64_t follows[2] = {fields[0] << 1, (fields[1] << 1) | (fields[0] >> 63)};
    count_ = Positions(fields[0] & ~follows[0], fields[1] & ~follows[1], start_);
    Positions(~fields[0] & follows[0], ~fields[1] & follows[1], end_);
    points_ = Positions(points[0], points[1], point_);
    return true;
  }
  int Count() const { return count_; }
  // Where field i starts and ends (the byte after it), counted from the line's start.
  int Start(int i) const { return start_[i]; }
  int End(int i) const { return end_[i]; }
  // The count of points in the line, and where point i is.
  int Points() const { return points_; }
  int Point(int i) const { return point_[i]; }
  // Where the line's CR or LF is.
  int LineEnd() const { return lineEnd_; }
  // Field i of `line` (the line scanned) as an optional minus and one to eight digits, read from
  // the eight bytes ending with it, which must be readable whatever they hold; false for a field of
  // any other form. Always inlined: readers convert several fields of a line side by side.
  __attribute__((always_inline)) bool Integer(const char* line, int i, int& value) const {
    const bool negative = line[start_[i]] == '-';
    const int digits = end_[i] - start_[i] - negative;
    uint64_t text;
    std::memcpy(&text, line + end_[i] - 8, sizeof text);
    uint32_t read = 0;
    if (digits < 1 || digits > 8 || !obj_text::TopDigitsValue(text, digits, read)) return false;
    value = negative ? -int(read) : int(read);
    return true;
  }

private:
  // Lists the positions of the bits set in low, then high, in order; gives their count.
  static int Positions(uint64_t low, uint64_t high, uint8_t* out) {
    int n = 0;
    for (; low; low &= low - 1) out[n++] = uint8_t(std::countr_zero(low));
    for (; high; high &= high - 1) out[n++] = uint8_t(64 + std::countr_zero(high));
    return n;
  }

  int count_ = 0, points_ = 0, lineEnd_ = 0;
  uint8_t start_[kWindow / 2], end_[kWindow / 2], point_[kWindow];
};

// The text without the blanks and control characters around it.
inline std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// Whether `text` begins with `keyword` (upper case) in any letter case.
inline bool StartsWithKeyword(std::string_view text, std::string_view keyword) {
  if (text.size() < keyword.size()) return false;
  for (size_t i = 0; i < keyword.size(); ++i) {
    const char c = text[i];
    if ((c >= 'a' && c <= 'z' ? char(c - 32) : c) != keyword[i]) return false;
  }
  return true;
}

// Moves `rest` to its first sign or digit and reads a decimal number from there (digits, an
// optional point and fraction, an optional exponent), leaving `rest` after it; false when the
// text holds no further digit.
bool ScanNumber(std::string_view& rest, double& value);
// Three numbers scanned into x, y, z; false when the text holds fewer.
bool ScanVector(std::string_view& rest, TAffineVector3f& v);
// As ScanNumber for an integer: a sign and digits (a value beyond 64 bits saturates).
bool ScanInteger(std::string_view& rest, int64_t& value);

// Before appending one item: lists grow by a fixed step, so a reader that cannot size them first
// doubles them instead, or a long model would be copied over and over as it loads.
inline void ReserveForOneMore(TBaseList& list) {
  if (list.Count() == list.Capacity()) list.EnsureCapacity(list.Count() < 16 ? 16 : list.Count() * 2);
}

// Raises EReadError when `text` is UTF-16 (a byte-order mark, or a NUL byte beside the first
// character): model text is read byte by byte, and its NUL bytes would cut the messages that
// quote it short.
void RefuseUtf16Text(std::string_view text);

// Appends a new mesh object of `mode` to `owner`'s mesh objects and has `read` fill it from the
// stream's text, from its position to its end (where the stream is left); UTF-16 text is refused.
template <class Read>
void ReadTextIntoNewObject(TStream& stream, TGLBaseMesh& owner, TMeshObjectMode mode, Read&& read) {
  TStreamBytes bytes(stream);
  const std::string_view text(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
  RefuseUtf16Text(text);
  auto* object = new TMeshObject(&owner.MeshObjects());
  object->SetMode(mode);
  read(text, *object);
  bytes.Finish(bytes.Size());
}

}  // namespace kv::model_text
