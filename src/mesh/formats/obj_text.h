// The words and numbers of OBJ lines. Every line of a model passes through here, so the forms that
// model files use (plain decimals, short integers) take a short inline path; every other form goes
// to the general conversion, which decides alone what it accepts.
#pragma once
#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace kv::obj_text {

// The position of the first CR or LF in `text` from `at`, or the text's size. Sixteen bytes at a
// time while sixteen are left: one compare for each break, their mask's lowest bit the first.
inline size_t FindLineEnd(std::string_view text, size_t at) {
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  for (; at + 16 <= text.size(); at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    if (const unsigned found = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)))))
      return at + size_t(std::countr_zero(found));
  }
  while (at < text.size() && text[at] != '\r' && text[at] != '\n') ++at;
  return at;
}

// Blanks and tabs separate the words of a line.
inline bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

// Moves `at` past the delimiter that ends a token and the blanks and control characters after it.
inline void SkipDelimiter(std::string_view line, size_t& at) {
  do ++at;
  while (at < line.size() && static_cast<unsigned char>(line[at]) <= ' ');
}

// The next word of `line`, cut at a blank or tab (all of the line when there is none); the line
// keeps what follows, without leading blanks and control characters.
inline std::string_view CutWord(std::string_view& line) {
  size_t at = 0;
  while (at < line.size() && !IsSeparator(line[at])) ++at;
  const std::string_view word = line.substr(0, at);
  if (at < line.size()) SkipDelimiter(line, at);
  line.remove_prefix(at);
  return word;
}

// The next part of `line`, cut at `delimiter` as CutWord cuts at blanks.
inline std::string_view CutToken(std::string_view& line, char delimiter) {
  size_t at = 0;
  while (at < line.size() && line[at] != delimiter) ++at;
  const std::string_view token = line.substr(0, at);
  if (at < line.size()) SkipDelimiter(line, at);
  line.remove_prefix(at);
  return token;
}

inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// The value of the first `n` digits of `digits` (1 to 8; each byte a digit's value, the first
// lowest): moved to the top of the word, they are combined in three multiplications.
inline uint32_t DigitsValue(uint64_t digits, int n) {
  uint64_t v = digits << (8 * (8 - n));
  v = v * 10 + (v >> 8);
  v = (((v & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
       (((v >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >> 32;
  return uint32_t(v);
}

// Each byte of `word` XOR '0' (a digit's value for a digit, 10 or more for anything else), and in
// `stops` the high bit of each byte that is no digit: adding 0x76 sets it for 10 or more.
struct TDigitBytes {
  uint64_t digits, stops;
  explicit TDigitBytes(uint64_t word)
      : digits(word ^ 0x3030303030303030), stops(((digits + 0x7676767676767676) | digits) & 0x8080808080808080) {}
  // The count of digits before the first other byte (8 when all are digits).
  int Leading() const { return stops ? std::countr_zero(stops) / 8 : 8; }
};

// Reads the decimal digits from `p` on into `value` (value x 10^n + the n digits; beyond 19 digits
// the value wraps) and returns the end of the digits, eight bytes at a time while eight remain.
inline const char* AccumulateDigits(const char* p, const char* end, uint64_t& value) {
  static constexpr uint64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 8) {
      uint64_t word;
      std::memcpy(&word, p, sizeof word);
      const TDigitBytes bytes(word);
      const int n = bytes.Leading();
      if (n == 0) return p;
      value = value * kPowersOfTen[n] + DigitsValue(bytes.digits, n);
      p += n;
      if (n < 8) return p;
    }
  }
  for (; p != end && IsDigit(*p); ++p) value = value * 10 + uint64_t(*p - '0');
  return p;
}

// The whole text as an integer when it is an optional minus and one to nine digits (the common
// form, which cannot overflow); false for any other text.
inline bool ShortDecimalInt(std::string_view text, int& value) {
  const bool negative = !text.empty() && text[0] == '-';
  if (text.size() <= size_t(negative) || text.size() - size_t(negative) > 9) return false;
  int read = 0;
  size_t i = negative;
  while (i < text.size() && IsDigit(text[i])) read = read * 10 + (text[i++] - '0');
  if (i != text.size()) return false;
  value = negative ? -read : read;
  return true;
}

// The whole text as a decimal integer (one leading '+' allowed), else `fallback`: an optional minus
// and up to nine digits directly, longer or other forms by std::from_chars.
inline int TextToIntDefault(std::string_view text, int fallback) {
  if (int value; ShortDecimalInt(text, value)) return value;
  int value = 0;
  const char* begin = text.data() + (text.starts_with('+') ? 1 : 0);
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(begin, end, value);
  return error == std::errc() && stop == end && !text.empty() ? value : fallback;
}

// Cuts a plain corner from `line`: up to three parts separated by '/', each empty or an optional
// minus and one to nine digits, the last ending the line or followed by a blank or tab. Gives the
// parts' numbers (0 for an empty or missing part) and leaves the line as CutWord leaves it; false,
// with the line untouched, for a corner of any other form.
inline bool CutPlainCorner(std::string_view& line, int (&parts)[3]) {
  size_t at = 0;
  for (int k = 0;; ++k) {
    const bool negative = at < line.size() && line[at] == '-';
    at += negative;
    const size_t start = at;
    int value = 0;
    for (; at < line.size() && IsDigit(line[at]); ++at) {
      if (at - start == 9) return false;
      value = value * 10 + (line[at] - '0');
    }
    if (negative && at == start) return false;
    parts[k] = negative ? -value : value;
    if (at == line.size() || IsSeparator(line[at])) {
      while (++k < 3) parts[k] = 0;
      break;
    }
    if (line[at] != '/' || k == 2) return false;
    ++at;
  }
  if (at < line.size()) SkipDelimiter(line, at);
  line.remove_prefix(at);
  return true;
}

// `value` = `magnitude`, negated when `negative`. The sign bit is set in the vector register, from
// a mask made without a branch: numbers of either sign come mixed, so a branch on it guesses wrong
// (compilers make one of a plain negation).
inline void SetFloatSign(float magnitude, bool negative, float& value) {
  const __m128 sign = _mm_castsi128_ps(_mm_cvtsi32_si128(int(uint32_t(negative) << 31)));
  value = _mm_cvtss_f32(_mm_xor_ps(_mm_set_ss(magnitude), sign));
}

// The float nearest mantissa x 10^exponent (mantissa at most 2^53, exponent within 22), as
// std::from_chars converts its decimal; false, with `value` untouched, when the double nearest
// it lies exactly halfway between two floats (only the general conversion settles those).
// Mantissa and power of ten are exact doubles, so their product or quotient is the exact value
// rounded once; rounding that double to a float gives the float nearest the exact value unless the
// double lies exactly halfway between two floats.
inline bool ScaledToFloat(uint64_t mantissa, int exponent, bool negative, float& value) {
  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  static constexpr double kInversePowersOfTen[] = {1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                                   1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                                   1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};
  // A product with the inverse power (itself rounded) lies within two units in the last place of
  // the exact quotient, and rounds to the same float unless a point halfway between two floats is
  // that close; only then is the quotient worked out exactly (a division takes many times longer).
  const double m = double(mantissa);
  double nearest = exponent < 0 ? m * kInversePowersOfTen[-exponent] : m * kPowersOfTen[exponent];
  constexpr uint64_t kBelowFloat = (uint64_t(1) << 29) - 1, kHalfway = uint64_t(1) << 28;
  auto fromHalfway = [](double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return (bits & kBelowFloat) - kHalfway;  // wraps below it
  };
  if (fromHalfway(nearest) + 4 <= 8) {
    nearest = exponent < 0 ? m / kPowersOfTen[-exponent] : nearest;
    if (fromHalfway(nearest) == 0) return false;
  }
  SetFloatSign(float(nearest), negative, value);
  return true;
}

// Reads a plain decimal from `p` on (up to `end`): an optional minus, digits with an optional
// point and an optional exponent, of at most 19 digits, below 2^53 without its point and with a
// power of ten within 22. Gives it converted as ScaledToFloat converts it and returns the end of
// the number; nullptr, with `value` untouched, for any other form or a value ScaledToFloat leaves.
inline const char* ReadPlainDecimal(const char* p, const char* end, float& value) {
  const bool negative = p != end && *p == '-';
  p += negative;
  uint64_t mantissa = 0;
  ptrdiff_t digits = 0;
  int exponent = 0;
  const char* const integerStart = p;
  for (; p != end && IsDigit(*p); ++p) mantissa = mantissa * 10 + uint64_t(*p - '0');
  digits = p - integerStart;
  if (p != end && *p == '.') {
    const char* const fractionStart = ++p;
    p = AccumulateDigits(p, end, mantissa);
    exponent = -int(p - fractionStart);
    digits += p - fractionStart;
  }
  if (digits == 0 || digits > 19) return nullptr;
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool negativeExponent = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+')) ++p;
    if (p == end || !IsDigit(*p)) return nullptr;
    int written = 0;
    for (; p != end && IsDigit(*p); ++p)
      if ((written = written * 10 + (*p - '0')) > 1000) return nullptr;
    exponent += negativeExponent ? -written : written;
  }
  if (mantissa > (uint64_t(1) << 53) || exponent < -22 || exponent > 22) return nullptr;
  return ScaledToFloat(mantissa, exponent, negative, value) ? p : nullptr;
}

// The value of the digits in the top bytes of `text`, eight bytes of text read from memory: the
// top `n` bytes (1 to 8), each a digit; false, with `value` untouched, when one is not.
inline bool TopDigitsValue(uint64_t text, int n, uint32_t& value) {
  // Each byte XOR '0' (below 10 for a digit), the bytes below the top n zero: as digits, leading
  // zeros. Adding 0x76 sets the high bit of a byte of 10 or more, as TDigitBytes marks them.
  const uint64_t digits = (text ^ 0x3030303030303030) & (~uint64_t(0) << (8 * (8 - n)));
  if (((digits + 0x7676767676767676) | digits) & 0x8080808080808080) return false;
  value = DigitsValue(digits, 8);
  return true;
}

// Reads the decimal around the point at `point`: `whole` digits before it and `fraction` after
// it (each at least one, together at most eight), as ReadPlainDecimal reads them, the eight bytes
// either side of the point read whatever they hold. Where the number's bytes are known, the digits
// come from two words with no branch on their count (which varies from number to number); false,
// with `value` untouched, when a byte is no digit or the counts are out of that range.
inline bool ReadDecimalAroundPoint(const char* point, int whole, int fraction, bool negative, float& value) {
  const int n = whole + fraction;
  if (whole < 1 || fraction < 1 || n > 8) return false;
  uint64_t before, after;
  std::memcpy(&before, point - 8, sizeof before);
  std::memcpy(&after, point + 1, sizeof after);
  // The whole digits (the top of `before`) moved below the fraction's (the bottom of `after`).
  uint32_t mantissa;
  if (!TopDigitsValue((before >> (8 * fraction)) | (after << (8 * (8 - fraction))), n, mantissa)) return false;
  // One correctly rounded division, then the float: of at most eight digits with a power of ten
  // within 7, a value between two floats lies at least 2^-42 of itself from the point halfway
  // between them, far beyond a double's rounding, so the double rounds to the float nearest the
  // value; a value at that point is exact as a double and rounds to even, as from_chars does.
  static constexpr double kPowersOfTen[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
  SetFloatSign(float(double(mantissa) / kPowersOfTen[fraction]), negative, value);
  return true;
}

// Reads the decimal around the point at `point` as ReadDecimalAroundPoint does, for up to 16
// digits: `whole` (1 to 8) before the point and `fraction` (at least one) after it, the eight bytes
// before the point and the sixteen after it read whatever they hold. The digits as one integer
// below 2^53 and the power of ten (within 15) are exact doubles, so one division gives the double
// nearest the decimal, rounded to the float as ScaledToFloat rounds it; false, with `value`
// untouched, when a byte is no digit, the counts are out of range, the integer is too large, or
// that double lies exactly halfway between two floats (the general conversion settles those).
inline bool ReadLongDecimalAroundPoint(const char* point, int whole, int fraction, bool negative, float& value) {
  if (whole + fraction <= 8) return ReadDecimalAroundPoint(point, whole, fraction, negative, value);
  if (whole < 1 || whole > 8 || fraction < 1 || whole + fraction > 16) return false;
  static constexpr uint64_t kScales[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  static constexpr double kPowersOfTen[] = {1,    1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  uint64_t before, after, later;
  std::memcpy(&before, point - 8, sizeof before);
  std::memcpy(&after, point + 1, sizeof after);
  std::memcpy(&later, point + 9, sizeof later);
  // The fraction's first digits (up to eight) from `after`, the rest from `later`: each moved to
  // the top of its word, as TopDigitsValue reads them.
  const int first = fraction < 8 ? fraction : 8, second = fraction - first;
  uint32_t w = 0, f1 = 0, f2 = 0;
  if (!TopDigitsValue(before, whole, w) || !TopDigitsValue(after << (8 * (8 - first)), first, f1)) return false;
  if (second > 0 && !TopDigitsValue(later << (8 * (8 - second)), second, f2)) return false;
  const uint64_t mantissa = (uint64_t(w) * kScales[first] + f1) * kScales[second] + f2;
  if (mantissa > (uint64_t(1) << 53)) return false;
  const double nearest = double(mantissa) / kPowersOfTen[fraction];
  // Exactly halfway between two floats: the 29 bits below a float's mantissa are 1 then zeros.
  uint64_t bits;
  std::memcpy(&bits, &nearest, sizeof bits);
  if ((bits & ((uint64_t(1) << 29) - 1)) == uint64_t(1) << 28) return false;
  SetFloatSign(float(nearest), negative, value);
  return true;
}

// Bytes that may end a number or corner of a line: a blank, a tab or a line break.
inline bool IsWordEnd(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The bytes of the sixteen from `p` that are decimal digits, bit i for byte i. Moved down by
// '0' + 128, the digits are the only bytes below -118 as signed bytes.
inline unsigned DigitMask16(const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i moved = _mm_sub_epi8(bytes, _mm_set1_epi8(char('0' + 128)));
  return unsigned(_mm_movemask_epi8(_mm_cmplt_epi8(moved, _mm_set1_epi8(char(-128 + 10)))));
}

// The value of the `n` digits (0 to 8) at `p`, eight bytes read whatever they hold. Up to four
// digits (indices mostly) take two multiplications in a 32-bit word, as DigitsValue takes its pairs;
// the word is moved up in 64 bits, so that no digit (n = 0, an empty corner part) leaves it zero
// without a branch.
inline uint32_t PaddedDigitsValue(const char* p, int n) {
  if (n <= 4) {
    uint32_t word;
    std::memcpy(&word, p, sizeof word);
    uint32_t v = uint32_t(uint64_t(word ^ 0x30303030) << (8 * (4 - n)));
    v = (v * 10 + (v >> 8)) & 0x00FF00FF;
    return (v * 100 + (v >> 16)) & 0xFFFF;
  }
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return DigitsValue(word ^ 0x3030303030303030, n);
}

// Bytes a padded read may touch before a number's first byte and from it on.
constexpr size_t kPaddingBefore = 8, kPaddingAfter = 64;

// Reads the decimal at `p` in a text readable from kPaddingBefore bytes before `p` to
// kPaddingAfter bytes from it: an optional minus, one to eight whole digits and optionally a point
// and fraction digits (sixteen bytes at most after the minus), ended by a blank, tab, CR or LF. Gives the float
// nearest it, as ReadPlainDecimal does, and returns its end; nullptr, with `value` untouched, for
// any other form or where ReadLongDecimalAroundPoint leaves the value to the general conversion.
// The digits are found in one sixteen-byte step, with no branch on their count.
// The long forms of ReadPaddedDecimal, apart so that its short path stays small enough to inline.
[[gnu::noinline]] inline const char* ReadPaddedLongDecimal(const char* point, int whole, int fraction, bool negative,
                                                           const char* end, float& value) {
  return ReadLongDecimalAroundPoint(point, whole, fraction, negative, value) ? end : nullptr;
}

// The decimal at `p` (after its minus): `whole` digits, a point and `fraction` digits, each at
// least one and together at most eight, all known to be digits; nine bytes from `p` read whatever
// they hold. The number's bytes and the bytes one further on, the whole digits taken from the first
// and the fraction's from the second, which drops the point; converted as ReadDecimalAroundPoint does.
// The sign comes with the power of ten divided by: a quotient rounded to nearest, and then the float,
// only change sign with it (0 divided by a negative power is -0, as SetFloatSign gives it).
[[gnu::always_inline]] inline void ReadShortDecimal(const char* p, int whole, int fraction, bool negative,
                                                    float& value) {
  static constexpr double kSignedPowersOfTen[] = {1,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  -1, -1e1, -1e2, -1e3, -1e4, -1e5, -1e6, -1e7};
  uint64_t here, further;
  std::memcpy(&here, p, sizeof here);
  std::memcpy(&further, p + 1, sizeof further);
  const uint64_t fractionBytes = ~uint64_t(0) << (8 * whole);
  const uint64_t joined = (here & ~fractionBytes) | (further & fractionBytes);
  const uint32_t mantissa = DigitsValue(joined ^ 0x3030303030303030, whole + fraction);
  value = float(double(mantissa) / kSignedPowersOfTen[fraction + 8 * int(negative)]);
}

[[gnu::always_inline]] inline const char* ReadPaddedDecimal(const char* p, float& value) {
  const bool negative = *p == '-';
  p += negative;
  const unsigned digits = DigitMask16(p);
  const int whole = std::countr_one(digits);
  if (whole == 0 || whole > 8) return nullptr;
  if (p[whole] != '.') {
    if (!IsWordEnd(p[whole])) return nullptr;
    SetFloatSign(float(PaddedDigitsValue(p, whole)), negative, value);
    return p + whole;
  }
  const int fraction = std::countr_one(digits >> (whole + 1));
  const char* const end = p + whole + 1 + fraction;
  if (!IsWordEnd(*end)) return nullptr;
  if (fraction == 0 || whole + fraction > 8) return ReadPaddedLongDecimal(p + whole, whole, fraction, negative, end, value);
  ReadShortDecimal(p, whole, fraction, negative, value);
  return end;
}

// The position of the first byte from `at` on that is no blank (apart from the row reader: a loop
// in it keeps its own loop from being unrolled).
[[gnu::noinline]] inline int PastBlanks(const char* p, int at) {
  while (p[at] == ' ') ++at;
  return at;
}

// Reads a row of up to three decimals at `p` (padded as for ReadPaddedDecimal, the text ending in a
// zero byte) whose numbers lie within its first 32 bytes: each an optional minus, whole digits, a
// point and fraction digits (eight digits at most), blanks between them, a line break after the
// last. The digits of the whole row are found in one step, each number converted
// as ReadPaddedDecimal converts it. Gives the numbers and their count and returns the line break
// after them; nullptr, `values` then undefined, for a row of any other form (ReadPaddedDecimal reads
// those number by number).
inline const char* ReadShortDecimalRow(const char* p, float (&values)[3], int& count) {
  const uint64_t digits = DigitMask16(p) | uint64_t(DigitMask16(p + 16)) << 16;
  count = 0;
  for (int at = 0;;) {
    const bool negative = p[at] == '-';
    const int digitsStart = at + negative;
    const int whole = std::countr_one(digits >> digitsStart);
    const int point = digitsStart + whole;
    const int fraction = std::countr_one(digits >> (point + 1));
    const int end = point + 1 + fraction;
    if (p[point] != '.' || whole < 1 || fraction < 1 || whole + fraction > 8) return nullptr;
    ReadShortDecimal(p + digitsStart, whole, fraction, negative, values[count++]);
    if (p[end] == '\r' || p[end] == '\n') return p + end;
    if (p[end] != ' ' || count == 3) return nullptr;
    at = end + 1;
    if (p[at] == ' ') [[unlikely]]
      if ((at = PastBlanks(p, at)) >= 32) return nullptr;
  }
}

// The `n` digits (0 to 4) ending at `end` as their values at the top of a word of four, zero bytes
// below them (a zero word for n = 0); the four bytes before `end` read whatever they hold.
inline uint32_t TopOfFourDigitsEndingAt(const char* end, int n) {
  static constexpr uint32_t kTopBytes[] = {0, 0xFF000000, 0xFFFF0000, 0xFFFFFF00, 0xFFFFFFFF};
  uint32_t word;
  std::memcpy(&word, end - 4, sizeof word);
  return (word ^ 0x30303030) & kTopBytes[n];
}

// The values of three words of TopOfFourDigitsEndingAt at once, in lanes 0 to 2 of one vector (lane 3 zero):
// each pair of digits (first digit times ten plus the second), then each word (first pair times a
// hundred plus the second), as PaddedDigitsValue combines four digits.
inline __m128i FourDigitLanes(uint32_t first, uint32_t second, uint32_t third) {
  const __m128i v = _mm_setr_epi32(int(first), int(second), int(third), 0);
  const __m128i pairs = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(v, _mm_set1_epi16(0xFF)), _mm_set1_epi16(10)),
                                      _mm_srli_epi16(v, 8));
  return _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));
}

// Reads the corner at `p` as ReadPaddedCorner does, each part converted on its own.
[[gnu::noinline]] inline const char* ReadPaddedWideCorner(const char* p, int (&parts)[3]) {
  const unsigned digits = DigitMask16(p);
  int at = 0;
  for (int k = 0; k < 3; ++k) {
    const int n = std::countr_one(digits >> at);
    if (n > 8) return nullptr;
    parts[k] = int(PaddedDigitsValue(p + at, n));
    at += n;
    if (p[at] != '/') {
      if (!IsWordEnd(p[at])) return nullptr;
      while (++k < 3) parts[k] = 0;
      return p + at;
    }
    ++at;
  }
  return nullptr;
}

// Reads the corner at `p` as ReadPaddedCorner does, the parts' numbers in lanes 0 to 2 of `lanes`
// (lane 3 zero). The corner's digits and slashes are found in one sixteen-byte step, its end and its
// parts' bounds taken from them without a branch on their lengths; a corner with a part of more than
// four digits is read again by ReadPaddedWideCorner.
inline const char* ReadPaddedCornerLanes(const char* p, __m128i& lanes) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const unsigned digits = DigitMask16(p);
  const unsigned slashes = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('/'))));
  const int end = std::countr_one(digits | slashes);
  if (!IsWordEnd(p[end])) return nullptr;
  // The first two slashes of the corner bound its parts; the bit of the corner's end stands for a
  // missing slash, so that a part left out starts and ends there (no digits, the number 0).
  const unsigned endBit = 1u << end, inside = slashes & (endBit - 1), second = inside & (inside - 1);
  if (inside == 0 && end <= 4) {  // a lone vertex reference
    lanes = _mm_cvtsi32_si128(int(PaddedDigitsValue(p, end)));
    return p + end;
  }
  if (second & (second - 1)) return nullptr;  // a fourth part
  const int firstSlash = std::countr_zero(inside | endBit), secondSlash = std::countr_zero(second | endBit);
  const int middle = std::min(firstSlash + 1, end), last = std::min(secondSlash + 1, end);
  const int lengths[3] = {firstSlash, secondSlash - middle, end - last};
  if (((lengths[0] + 3) | (lengths[1] + 3) | (lengths[2] + 3)) >= 8) [[unlikely]] {  // a part of five or more digits
    int parts[3];
    const char* const wideEnd = ReadPaddedWideCorner(p, parts);
    if (wideEnd) lanes = _mm_setr_epi32(parts[0], parts[1], parts[2], 0);
    return wideEnd;
  }
  lanes = FourDigitLanes(TopOfFourDigitsEndingAt(p + firstSlash, lengths[0]),
                         TopOfFourDigitsEndingAt(p + secondSlash, lengths[1]), TopOfFourDigitsEndingAt(p + end, lengths[2]));
  return p + end;
}

// Reads the corner at `p` (padded as for ReadPaddedDecimal): up to three parts separated by '/',
// each empty or one to eight digits, ended by a blank, tab, CR or LF. Gives the parts' numbers as
// CutPlainCorner does (0 for an empty or missing part) and returns the corner's end; nullptr for
// any other form (a minus sign among them), `parts` then undefined.
inline const char* ReadPaddedCorner(const char* p, int (&parts)[3]) {
  __m128i lanes;
  const char* const end = ReadPaddedCornerLanes(p, lanes);
  if (!end) return nullptr;
  parts[0] = _mm_cvtsi128_si32(lanes);
  parts[1] = _mm_cvtsi128_si32(_mm_srli_si128(lanes, 4));
  parts[2] = _mm_cvtsi128_si32(_mm_srli_si128(lanes, 8));
  return end;
}

// Cuts a plain decimal (as ReadPlainDecimal reads it) from `line`, the number ending the line or
// followed by a blank or tab, and leaves the line as CutWord leaves it; false, with the line and
// `value` untouched, for any other word.
inline bool CutPlainDecimal(std::string_view& line, float& value) {
  const char* const end = line.data() + line.size();
  float read = 0;
  const char* p = ReadPlainDecimal(line.data(), end, read);
  if (!p || (p != end && !IsSeparator(*p))) return false;
  value = read;
  size_t at = size_t(p - line.data());
  if (at < line.size()) SkipDelimiter(line, at);
  line.remove_prefix(at);
  return true;
}

// A number as the OBJ and MTL writers save it: "%g" with 15 significant digits of the float widened.
inline std::string NumberText(float value) {
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%.15g", double(value));
  return std::string(text, size_t(length));
}

}  // namespace kv::obj_text
