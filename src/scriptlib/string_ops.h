// Text operations behind the script string functions, on single-byte strings with 1-based
// positions. Out-of-range positions never reach memory: each gives the empty or unchanged result.
// Numbers are written and read with "." as the decimal separator, whatever the machine's locale.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv::strops {

std::optional<int32_t> TryStrToInt(std::string_view s);  // decimal, or hex after $ x X 0x 0X
std::optional<double> TryStrToFloat(std::string_view s);
int32_t StrToInt(std::string_view s);  // "'%s' is not a valid integer value"
double StrToFloat(std::string_view s);  // "'%s' is not a valid floating point value"
std::string IntToHex(int32_t v, int32_t digits);

std::string Copy(std::string_view s, int32_t index, int32_t len);
std::string RightStr(std::string_view s, int32_t count);
void Delete(std::string& s, int32_t index, int32_t len);
void Insert(std::string_view src, std::string& s, int32_t index);
// Added characters are spaces. SetLength and StringOfChar refuse a length past the string limit
// (script/variant.h, EOutOfMemory) before any memory is taken.
void SetLength(std::string& s, int32_t newLength);
int32_t Pos(std::string_view sub, std::string_view s);
std::string StringOfChar(std::string_view ch, int32_t count);

std::string UpperCase(std::string s);  // a to z only
std::string LowerCase(std::string s);
std::string AnsiUpperCase(std::string s);  // Windows-1252 letters too
std::string AnsiLowerCase(std::string s);
std::string_view TrimLeft(std::string_view s);
std::string_view TrimRight(std::string_view s);
std::string QuotedStr(std::string_view s);

int32_t CompareStr(std::string_view a, std::string_view b);   // first byte difference or length difference
int32_t CompareText(std::string_view a, std::string_view b);  // the same after folding a to z
int32_t AnsiCompareStr(std::string_view a, std::string_view b);   // -1, 0 or 1
int32_t AnsiCompareText(std::string_view a, std::string_view b);  // -1, 0 or 1, ignoring case

bool IsDelimiter(std::string_view delims, std::string_view s, int32_t index);
int32_t LastDelimiter(std::string_view delims, std::string_view s);

}  // namespace kv::strops
