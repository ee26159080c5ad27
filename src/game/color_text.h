// Colours from text, as the platform writes them: a colour constant name ("clRed", "clBtnFace",
// any letter case) or an integer in decimal or hexadecimal ("$0000FF", "0xFF"), the packed value
// with red in the low byte. System colours keep their high-bit form.
#pragma once
#include <cstdint>
#include <string_view>

namespace kv {

// The packed colour of `text`; raises EConvertError "'<text>' is not a valid integer value" for
// text that is neither a colour name nor an integer.
uint32_t StringToColor(std::string_view text);
// The integer of `text`: optional blanks in front, an optional sign, then decimal digits or "$" /
// "0x" and hexadecimal digits, nothing after; raises EConvertError as above otherwise (also beyond
// 32 bits).
int32_t StrToInt(std::string_view text);

}  // namespace kv
