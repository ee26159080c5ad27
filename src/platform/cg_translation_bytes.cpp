// Cg translations to bytes and back.
#include "platform/cg_translation_bytes.h"

#include <cstdint>

namespace kv {

namespace {

// Turns a translation into a flat run of numbers and length-prefixed texts, and rebuilds it from
// them. The run carries no tags or field names, so TranslationBytes and TranslationFromBytes must
// handle the same fields in the same order. Reading goes through one cursor that checks length and
// range before a value is used, and a fault raises ECgCompileError.
void PutNumber(std::string& out, int64_t value) {
  const auto v = uint32_t(int32_t(value));
  for (int shift = 0; shift < 32; shift += 8) out.push_back(char((v >> shift) & 0xFF));
}

void PutText(std::string& out, std::string_view text) {
  PutNumber(out, int64_t(text.size()));
  out.append(text);
}

// Reads what PutNumber and PutText wrote; any fault is an error, as the bytes came from another
// process that may have stopped half-way.
class TBytesReader {
public:
  explicit TBytesReader(std::string_view bytes) : bytes_(bytes) {}
  int32_t Number() {
    Need(4);
    uint32_t v = 0;
    // Goes from the last byte to the first, as the lowest is stored first: 2C 01 00 00 gives
    // 0x012C, or 300.
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(bytes_[at_ + size_t(i)]);
    at_ += 4;
    return int32_t(v);
  }
  int32_t Number(int32_t low, int32_t high) {
    const int32_t value = Number();
    if (value < low || value > high) Fail();
    return value;
  }
  std::string Text() {
    const auto size = size_t(Number(0, INT32_MAX));
    Need(size);
    std::string text(bytes_.substr(at_, size));
    at_ += size;
    return text;
  }
  // A count of items that each take at least `itemBytes`, checked against what is left.
  size_t Count(size_t itemBytes) {
    const auto count = size_t(Number(0, INT32_MAX));
    // Keeps a corrupt count from making the caller's resize huge. Dividing avoids the overflow
    // that count * itemBytes could have: with 60 bytes left and 28 per item, a count of 3 fails.
    if (count > (bytes_.size() - at_) / itemBytes) Fail();
    return count;
  }
  void ExpectEnd() const {
    if (at_ != bytes_.size()) Fail();
  }

private:
  void Need(size_t n) const {
    // at_ never passes the end, so the subtraction cannot wrap; at_ + n > size could.
    if (n > bytes_.size() - at_) Fail();
  }
  [[noreturn]] static void Fail() {
    throw ECgCompileError("(0) : error: the compiler failed on this program: its answer was malformed");
  }
  std::string_view bytes_;
  size_t at_ = 0;
};

// The highest kind the reader accepts; a kind numbered above it would be written but refused on
// reading.
constexpr int32_t kLastValueKind = int32_t(TCgValueKind::SamplerCube);

}  // namespace

std::string TranslationBytes(const TCgTranslation& t) {
  std::string out;
  PutNumber(out, int64_t(t.Kind));
  PutText(out, t.Glsl);
  PutNumber(out, int64_t(t.Parameters.size()));
  for (const TCgTranslatedParameter& p : t.Parameters) {
    PutText(out, p.Name);
    PutText(out, p.GlslName);
    // Bit 0 is Uniform and bit 1 Output, so a parameter with both set gives 3, the top of the
    // range the reader allows.
    PutNumber(out, int64_t(p.Uniform) | int64_t(p.Output) << 1);
    PutNumber(out, int64_t(p.Kind));
    PutNumber(out, p.Rows);
    PutNumber(out, p.Columns);
    PutNumber(out, p.SamplerUnit);
  }
  PutNumber(out, int64_t(t.Attributes.size()));
  for (const TCgAttributeBinding& a : t.Attributes) {
    PutText(out, a.GlslName);
    PutNumber(out, a.Index);
  }
  return out;
}

TCgTranslation TranslationFromBytes(std::string_view bytes) {
  TBytesReader in(bytes);
  TCgTranslation t;
  t.Kind = TCgProgramKind(in.Number(0, 1));
  t.Glsl = in.Text();
  // The least a parameter takes is 28 bytes: two text lengths and five numbers, with both texts
  // empty. A field added to the format changes this 7.
  t.Parameters.resize(in.Count(7 * 4));
  for (TCgTranslatedParameter& p : t.Parameters) {
    p.Name = in.Text();
    p.GlslName = in.Text();
    const int32_t flags = in.Number(0, 3);
    p.Uniform = flags & 1;
    p.Output = flags & 2;
    p.Kind = TCgValueKind(in.Number(0, kLastValueKind));
    p.Rows = in.Number(0, 4);
    p.Columns = in.Number(0, 4);
    p.SamplerUnit = in.Number(-1, INT32_MAX);
  }
  // One text length and one number, 8 bytes at least.
  t.Attributes.resize(in.Count(2 * 4));
  for (TCgAttributeBinding& a : t.Attributes) {
    a.GlslName = in.Text();
    a.Index = in.Number(0, INT32_MAX);
  }
  in.ExpectEnd();
  return t;
}

}  // namespace kv
