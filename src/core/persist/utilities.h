// Small utilities: powers of two, numbers from text, whole strings to and from files, and the
// square-root intensity table.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

// Smallest power of two not below n; 1 for n <= 1. n must not exceed 2^30.
int NextPowerOfTwo(int n);

// Parses a decimal number with "," or "." as the decimal separator whatever the locale; trailing
// blanks are ignored and leading ones skipped; false for text that is no number.
bool TryTextToFloat(std::string_view text, double& value);
// TryTextToFloat, or `defaultValue` for text that is no number.
double TextToFloatDefault(std::string_view text, double defaultValue);
// Skips to the first sign or digit, reads an optional sign and decimal digits and leaves the
// cursor after them; 0 for a null cursor or a text without digits.
int ScanInteger(const char*& cursor);
// As ScanInteger, for digits with an optional "." and fraction digits and an optional exponent
// (E or e, optional sign, digits).
double ScanFloat(const char*& cursor);

// Creates (or truncates) the file and writes the text's bytes.
void SaveStringToFile(const std::string& fileName, std::string_view text);
// The whole file as one string; empty when the file does not exist.
std::string LoadStringFromFile(const std::string& fileName);
// The size of the file in bytes; 0 when it does not exist.
int64_t SizeOfFile(const std::string& fileName);

// 256 bytes, entry i = trunc(sqrt(i / 255) x 255) (entry 64 is 127, entry 255 is 255).
const uint8_t* SqrtIntensityTable();

}  // namespace kv
