// Small text helpers with the platform's semantics: ASCII-only case rules, printf-style formatting.
#pragma once
#include <cstdarg>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// ASCII letter case, as the platform's non-locale routines do.
inline char UpCase(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
inline char LowCase(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// Equality and ordering without regard to ASCII letter case.
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);
bool StartsText(std::string_view prefix, std::string_view s);
// Strip characters up to and including the blank (code <= 32).
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
// The lines of a text, as a string list loads them: CR, LF and CR LF end a line; a last line
// without an ending counts, an ending at the very end adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);
// printf-style formatting into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list args);

}  // namespace kv
