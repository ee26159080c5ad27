/*
 * Converts, slices, pads, folds and compares the single-byte strings of scripts. The Try functions
 * parse by their own rules and report a refusal as nullopt; StrToInt and StrToFloat wrap them and
 * throw EConvertError instead. Editing functions turn a 1-based position into a 0-based offset and
 * clip or refuse it before touching the string. The comparisons share one byte loop that takes the
 * case fold as a parameter.
 */
#include "scriptlib/string_ops.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "platform/exceptions.h"
#include "platform/text_utils.h"
#include "script/variant.h"

namespace kv::strops {

// Leading spaces and one sign are allowed, but trailing spaces are not: "12 " is refused. The sign
// comes before any hex prefix, so "-$10" gives -16.
std::optional<int32_t> TryStrToInt(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::string_view rest = s.substr(i);
  int base = 10;
  for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
    if (rest.starts_with(prefix)) {
      rest.remove_prefix(prefix.size());
      base = 16;
      break;
    }
  }
  // Eight hex digits fill the 32 bits of the result, so a ninth is refused even when it is a
  // leading zero.
  if (rest.empty() || (base == 16 && rest.size() > 8)) return std::nullopt;
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value, base);
  // from_chars stops at the first character it can't read, so stopping short of the end means
  // stray text, as in "12a" or the second prefix of "$x1".
  if (ec != std::errc() || end != rest.data() + rest.size() || rest[0] == '+' || rest[0] == '-') return std::nullopt;
  if (base == 16) {
    uint32_t bits = uint32_t(value);
    // Hex digits give the bit pattern, so "$FFFFFFFF" is -1 rather than out of range; negating in
    // unsigned arithmetic wraps without overflow.
    return int32_t(negative ? 0u - bits : bits);
  }
  int64_t signedValue = negative ? -int64_t(value) : int64_t(value);
  if (value > 2147483648ull || signedValue > INT32_MAX) return std::nullopt;
  return int32_t(signedValue);
}

std::optional<double> TryStrToFloat(std::string_view s) {
  // Checked against the grammar here, then read by strtold in the C locale (extended precision).
  size_t i = 0, n = s.size();
  auto digitsFrom = [&](size_t& k) {
    size_t start = k;
    while (k < n && s[k] >= '0' && s[k] <= '9') ++k;
    return k - start;
  };
  while (i < n && s[i] == ' ') ++i;
  std::string text;
  if (i < n && (s[i] == '+' || s[i] == '-')) text += s[i++];
  size_t start = i;
  size_t whole = digitsFrom(i);
  size_t frac = 0;
  bool point = i < n && s[i] == '.';
  if (point) {
    ++i;
    frac = digitsFrom(i);
  }
  // A lone point counts as zero: "." gets a digit appended and is read as ".0", while text with
  // neither digit nor point is refused.
  if (whole + frac == 0 && !point) return std::nullopt;
  text.append(s.substr(start, i - start));
  if (whole + frac == 0) text += '0';
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool negativeExp = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) negativeExp = s[i++] == '-';
    int exp = 0;
    size_t expStart = i;
    // The exponent stops growing once it reaches 500, so it can't overflow int, yet the loop still
    // consumes each digit for the end check below. "e12345" is kept as 1234.
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i)
      if (exp < 500) exp = exp * 10 + (s[i] - '0');
    if (i == expStart) return std::nullopt;
    text += (negativeExp ? "e-" : "e") + std::to_string(exp);
  }
  while (i < n && s[i] == ' ') ++i;
  if (i != n) return std::nullopt;
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  long double value = strtold_l(text.c_str(), nullptr, cLocale);
  if (std::isinf(value)) return std::nullopt;
  return double(value);
}

int32_t StrToInt(std::string_view s) {
  if (auto v = TryStrToInt(s)) return *v;
  throw EConvertError(Format("'%s' is not a valid integer value", std::string(s).c_str()));
}

double StrToFloat(std::string_view s) {
  if (auto v = TryStrToFloat(s)) return *v;
  throw EConvertError(Format("'%s' is not a valid floating point value", std::string(s).c_str()));
}

std::string IntToHex(int32_t v, int32_t digits) {
  char buf[16];
  auto res = std::to_chars(buf, buf + sizeof buf, uint32_t(v), 16);
  std::string hex(buf, res.ptr);
  for (char& c : hex) c = char(std::toupper(static_cast<unsigned char>(c)));
  // digits is a minimum width and never cuts: 255 with 4 gives "00FF", with 1 still "FF". A width
  // above 32 adds no padding at all.
  if (digits <= 32 && digits > int32_t(hex.size())) hex.insert(0, size_t(digits) - hex.size(), '0');
  return hex;
}

std::string Copy(std::string_view s, int32_t index, int32_t len) {
  // An index below 1 counts as 1 and leaves len as it is, so Copy("abc", 0, 2) gives "ab".
  int64_t from = std::max<int64_t>(index, 1) - 1;
  if (len < 0 || from >= int64_t(s.size())) return {};
  return std::string(s.substr(size_t(from), size_t(len)));
}

std::string RightStr(std::string_view s, int32_t count) {
  if (count <= 0) return {};
  return std::string(s.substr(s.size() - std::min<size_t>(size_t(count), s.size())));
}

void Delete(std::string& s, int32_t index, int32_t len) {
  // Unlike Copy, an index below 1 changes nothing here.
  if (index <= 0 || len <= 0 || size_t(index) > s.size()) return;
  s.erase(size_t(index) - 1, size_t(len));
}

void Insert(std::string_view src, std::string& s, int32_t index) {
  if (src.empty()) return;
  int64_t at = std::clamp<int64_t>(index, 1, int64_t(s.size()) + 1) - 1;
  s.insert(size_t(at), std::string(src));  // a copy first: src may view s itself
}

// The limit is checked before the string grows: a refused length takes no memory.
void SetLength(std::string& s, int32_t newLength) {
  const size_t length = size_t(std::max(newLength, 0));
  CheckStringLength(length);
  s.resize(length, ' ');
}

int32_t Pos(std::string_view sub, std::string_view s) {
  // find would report an empty sub at offset 0, which would come out as position 1.
  if (sub.empty()) return 0;
  size_t at = s.find(sub);
  return at == std::string_view::npos ? 0 : int32_t(at) + 1;
}

std::string StringOfChar(std::string_view ch, int32_t count) {
  const size_t length = size_t(std::max(count, 0));
  CheckStringLength(length);
  return std::string(length, ch.empty() ? ' ' : ch[0]);
}

namespace {
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }
// Windows-1252: the Latin-1 letters, plus Š Œ Ž Ÿ at 0x8A 0x8C 0x8E 0x9F.
unsigned char AnsiUpper(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
  if (c == 0x9A || c == 0x9C || c == 0x9E) return c - 16;
  return c == 0xFF ? 0x9F : c;
}
unsigned char AnsiLower(unsigned char c) {
  // 0xD7 and 0xF7 are the multiplication and division signs, which are no case pair; 0xDF has no
  // capital in the code page and lies outside both ranges.
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  if (c == 0x8A || c == 0x8C || c == 0x8E) return c + 16;
  return c == 0x9F ? 0xFF : c;
}
template <typename Fold>
int32_t CompareBytes(std::string_view a, std::string_view b, Fold fold) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int d = int(fold(static_cast<unsigned char>(a[i]))) - int(fold(static_cast<unsigned char>(b[i])));
    if (d) return d;
  }
  return int32_t(int64_t(a.size()) - int64_t(b.size()));
}
int32_t Sign(int32_t v) { return (v > 0) - (v < 0); }
}  // namespace

std::string UpperCase(std::string s) {
  for (char& c : s) c = AsciiUpper(c);
  return s;
}
std::string LowerCase(std::string s) {
  for (char& c : s) c = AsciiLower(c);
  return s;
}
std::string AnsiUpperCase(std::string s) {
  for (char& c : s) c = char(AnsiUpper(static_cast<unsigned char>(c)));
  return s;
}
std::string AnsiLowerCase(std::string s) {
  for (char& c : s) c = char(AnsiLower(static_cast<unsigned char>(c)));
  return s;
}

// Control characters go as well as spaces. The result views the caller's characters, so it must
// not outlive them.
std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  return s;
}
std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  return s;
}

std::string QuotedStr(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    out += c;
    if (c == '\'') out += c;
  }
  return out + "'";
}

int32_t CompareStr(std::string_view a, std::string_view b) {
  return CompareBytes(a, b, [](unsigned char c) { return c; });
}
int32_t CompareText(std::string_view a, std::string_view b) {
  // Folding goes to upper case, which puts "_" (95) after "a" (65 once folded).
  return CompareBytes(a, b, [](unsigned char c) { return static_cast<unsigned char>(AsciiUpper(char(c))); });
}
int32_t AnsiCompareStr(std::string_view a, std::string_view b) { return Sign(CompareStr(a, b)); }
int32_t AnsiCompareText(std::string_view a, std::string_view b) { return Sign(CompareBytes(a, b, AnsiUpper)); }

bool IsDelimiter(std::string_view delims, std::string_view s, int32_t index) {
  if (index < 1 || size_t(index) > s.size()) return false;
  return delims.find(s[size_t(index) - 1]) != std::string_view::npos;
}

// Searches from the end and returns the 1-based position, so "/." in "a/b.c" gives 4. A zero byte
// is never a match, even when delims holds one; IsDelimiter makes no such exception.
int32_t LastDelimiter(std::string_view delims, std::string_view s) {
  for (size_t i = s.size(); i > 0; --i)
    if (s[i - 1] != '\0' && delims.find(s[i - 1]) != std::string_view::npos) return int32_t(i);
  return 0;
}

}  // namespace kv::strops
