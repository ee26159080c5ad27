/*
 * Converts text between Windows-1252 and UTF-8 one character at a time, with a code point as the
 * step between. One table serves both directions for bytes 0x80 to 0x9F. No state is kept, and
 * input that cannot be mapped yields a substitute character instead of an error.
 */
#include "platform/text_encoding.h"

namespace kv {

namespace {
// Code points of bytes 0x80..0x9F; the rest of Windows-1252 equals Latin-1.
constexpr char16_t kHighTable[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Three bytes are enough because code points from the table or a single byte stay below 0x10000;
// 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

char FromCodePoint(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return char(cp);
  // Without the 0xFFFD test, that code point would match the first undefined slot and come out as
  // byte 0x81.
  for (int i = 0; i < 32; ++i)
    if (kHighTable[i] == cp && cp != 0xFFFD) return char(0x80 + i);
  return '?';
}
}  // namespace

char32_t Cp1252ToCodePoint(unsigned char c) {
  return (c >= 0x80 && c < 0xA0) ? kHighTable[c - 0x80] : char32_t(c);
}

char CodePointToCp1252(char32_t cp) { return FromCodePoint(cp); }

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) AppendUtf8(out, Cp1252ToCodePoint(c));
  return out;
}

std::string Utf8ToCp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = text[i];
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || (extra > 0 && i + extra >= text.size())) {
      out += '?';
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07. C3 A9 gives 3, then 0xE9.
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = text[i + k];
      if ((cc & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      // Only the lead byte is skipped, so C3 41 becomes "?A" and the letter survives.
      out += '?';
      ++i;
      continue;
    }
    out += FromCodePoint(cp);
    i += extra + 1;
  }
  return out;
}

}  // namespace kv
