// Colour constant names and integer text.
#include "game/color_text.h"

#include <charconv>
#include <string>

#include "platform/exceptions.h"
#include "platform/text_utils.h"

namespace kv {

namespace {

// Turns text into a packed colour in two steps. StringToColor scans a table of constant names
// first and hands text without a match to StrToInt, so a misspelt name ends in the same exception
// as a malformed number. StrToInt strips blanks, sign and base prefix in that order, parses the
// remaining digits and checks their range before it narrows them to 32 bits.
struct TColorName {
  const char* Name;
  uint32_t Value;
};

// The platform's colour constants: the standard colours, then the system colours (high bit and the
// system colour index).
constexpr TColorName kColorNames[] = {
    {"clBlack", 0x000000},     {"clMaroon", 0x000080},    {"clGreen", 0x008000},
    {"clOlive", 0x008080},     {"clNavy", 0x800000},      {"clPurple", 0x800080},
    {"clTeal", 0x808000},      {"clGray", 0x808080},      {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},       {"clLime", 0x00FF00},      {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},      {"clFuchsia", 0xFF00FF},   {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},     {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},     {"clMedGray", 0xA4A0A0},   {"clLtGray", 0xC0C0C0},
    {"clDkGray", 0x808080},    {"clNone", 0x1FFFFFFF},    {"clDefault", 0x20000000},
    {"clScrollBar", 0x80000000}, {"clBackground", 0x80000001}, {"clActiveCaption", 0x80000002},
    {"clInactiveCaption", 0x80000003}, {"clMenu", 0x80000004}, {"clWindow", 0x80000005},
    {"clWindowFrame", 0x80000006}, {"clMenuText", 0x80000007}, {"clWindowText", 0x80000008},
    {"clCaptionText", 0x80000009}, {"clActiveBorder", 0x8000000A}, {"clInactiveBorder", 0x8000000B},
    {"clAppWorkSpace", 0x8000000C}, {"clHighlight", 0x8000000D}, {"clHighlightText", 0x8000000E},
    {"clBtnFace", 0x8000000F}, {"clBtnShadow", 0x80000010}, {"clGrayText", 0x80000011},
    {"clBtnText", 0x80000012}, {"clInactiveCaptionText", 0x80000013}, {"clBtnHighlight", 0x80000014},
    {"cl3DDkShadow", 0x80000015}, {"cl3DLight", 0x80000016}, {"clInfoText", 0x80000017},
    {"clInfoBk", 0x80000018}, {"clHotLight", 0x8000001A}, {"clGradientActiveCaption", 0x8000001B},
    {"clGradientInactiveCaption", 0x8000001C}, {"clMenuHighlight", 0x8000001D}, {"clMenuBar", 0x8000001E},
};

[[noreturn]] void NotAnInteger(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

}  // namespace

int32_t StrToInt(std::string_view text) {
  std::string_view rest = text;
  while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.remove_prefix(1);
  bool negative = false;
  if (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  // The prefix is looked for after the sign, so "-$10" gives -16. A lone "0" is too short for the
  // "0x" test and stays decimal.
  int base = 10;
  if (!rest.empty() && rest[0] == '$') {
    base = 16;
    rest.remove_prefix(1);
  } else if (rest.size() > 1 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    base = 16;
    rest.remove_prefix(2);
  }
  // The 64-bit value leaves room to see an overflow: "4294967296" parses and is then refused by
  // the range test, while text beyond 64 bits already fails in from_chars.
  uint64_t value = 0;
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, base);
  // The end must be reached, so "12px" and trailing blanks fail, as does a bare "$". The unsigned
  // parse takes no sign of its own, which refuses "--5" and "$-5".
  if (rest.empty() || error != std::errc() || end != rest.data() + rest.size()) NotAnInteger(text);
  // Hexadecimal text may spell any 32-bit pattern; decimal text must fit the signed range.
  if (base == 16 ? value > 0xFFFFFFFFull : value > (negative ? 0x80000000ull : 0x7FFFFFFFull)) NotAnInteger(text);
  const uint32_t bits = uint32_t(value);
  // Negating the unsigned bits avoids signed overflow: "-2147483648" has the bits 0x80000000,
  // which negate to themselves and give the lowest int32_t. "$FFFFFFFF" comes out as -1.
  return int32_t(negative ? 0u - bits : bits);
}

uint32_t StringToColor(std::string_view text) {
  for (const TColorName& color : kColorNames)
    if (SameText(color.Name, text)) return color.Value;
  // The cast restores the bit pattern, so "$80000005" passes through a negative integer and still
  // equals clWindow.
  return uint32_t(StrToInt(text));
}

}  // namespace kv
