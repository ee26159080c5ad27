// Conversion between the runtime's Windows-1252 text and UTF-8, used only at the platform boundary
// (file names, window titles, dialogs, fonts).
#pragma once
#include <string>
#include <string_view>

namespace kv {

// Windows-1252 bytes to UTF-8; the five undefined codes map to U+FFFD.
std::string Cp1252ToUtf8(std::string_view text);
// UTF-8 to Windows-1252; characters the code page lacks, and malformed sequences, become '?'.
std::string Utf8ToCp1252(std::string_view text);
// Code point of a Windows-1252 byte (0xFFFD for the undefined ones).
char32_t Cp1252ToCodePoint(unsigned char c);
// Windows-1252 byte of a code point; '?' when the code page lacks it.
char CodePointToCp1252(char32_t cp);

}  // namespace kv
