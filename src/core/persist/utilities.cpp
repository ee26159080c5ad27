// Small utilities: powers of two, number scanning, string files, the intensity table.
#include "core/persist/utilities.h"

#include <charconv>
#include <cmath>
#include <string>

#include "core/persist/application_file_io.h"
#include "platform/assertion.h"

namespace kv {

int NextPowerOfTwo(int n) {
  KV_ASSERT_MSG(n <= (1 << 30), "NextPowerOfTwo: no power of two fits");
  int p = 1;
  while (p < n) p <<= 1;
  return p;
}

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool TryTextToFloat(std::string_view text, double& value) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // The number's characters as std::from_chars reads them (no '+', "." as separator, no blanks) go
  // to a copy, which converts exactly to the nearest double; the form itself is checked here.
  char local[64];
  std::string longer;
  char* copy = local;
  if (text.size() + 1 > sizeof local) {
    longer.resize(text.size() + 1);
    copy = longer.data();
  }
  size_t length = 0;
  bool separator = false, anyDigit = false, nonZero = false;
  // Where the first significant digit stands: digits before the separator from it on, or minus the
  // zeros after the separator before it; tells a number too small for a double from one too large.
  long long magnitude = 0;
  size_t i = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ') {
      if (nonZero) return false;
    } else if (c == '+' || c == '-') {
      if (i != 0) return false;
      if (c == '-') copy[length++] = '-';
    } else if (c == ',' || c == '.') {
      if (separator) return false;
      separator = true;
      copy[length++] = '.';
    } else if (IsDigit(c)) {
      nonZero |= c != '0';
      if (nonZero && !separator) ++magnitude;
      if (!nonZero && separator) --magnitude;
      anyDigit = true;
      copy[length++] = c;
    } else if (c == 'e' || c == 'E') {
      break;
    } else {
      return false;
    }
  }
  if (!anyDigit) return false;
  long long exponent = 0;
  if (i < text.size()) {  // exponent: optional sign right after the letter, then digits to the end
    copy[length++] = 'e';
    size_t j = i + 1;
    const bool negativeExponent = j < text.size() && text[j] == '-';
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) copy[length++] = text[j++];
    if (j == text.size()) return false;
    for (; j < text.size(); ++j) {
      if (!IsDigit(text[j])) return false;
      if (exponent < 100000) exponent = exponent * 10 + (text[j] - '0');
      copy[length++] = text[j];
    }
    if (negativeExponent) exponent = -exponent;
  }
  double read;
  const std::from_chars_result result = std::from_chars(copy, copy + length, read, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    if (magnitude + exponent > 0) return false;  // beyond a double's range
    read = copy[0] == '-' ? -0.0 : 0.0;          // below its smallest step: zero
  } else if (result.ec != std::errc() || result.ptr != copy + length) {
    return false;
  }
  value = read;
  return true;
}

double TextToFloatDefault(std::string_view text, double defaultValue) {
  double value;
  return TryTextToFloat(text, value) ? value : defaultValue;
}

namespace {
// Moves the cursor to the first sign or digit (or the end) and reads the sign; true for "-".
bool ScanSign(const char*& p) {
  while (*p && *p != '+' && *p != '-' && !IsDigit(*p)) ++p;
  if (*p == '+' || *p == '-') return *p++ == '-';
  return false;
}
}  // namespace

int ScanInteger(const char*& cursor) {
  if (!cursor) return 0;
  bool negative = ScanSign(cursor);
  uint32_t n = 0;  // wraps like a 32-bit integer on overflow
  while (IsDigit(*cursor)) n = n * 10 + uint32_t(*cursor++ - '0');
  return int(negative ? 0u - n : n);
}

double ScanFloat(const char*& cursor) {
  if (!cursor) return 0;
  bool negative = ScanSign(cursor);
  long double digits = 0;
  long long fractionDigits = 0, exponent = 0;
  while (IsDigit(*cursor)) digits = digits * 10 + (*cursor++ - '0');
  if (*cursor == '.') {
    ++cursor;
    for (; IsDigit(*cursor); ++fractionDigits) digits = digits * 10 + (*cursor++ - '0');
  }
  // The exponent letter (and its sign) belong to the number only when digits follow.
  if (*cursor == 'e' || *cursor == 'E') {
    const char* p = cursor + 1;
    bool negativeExponent = false;
    if (*p == '+' || *p == '-') negativeExponent = *p++ == '-';
    if (IsDigit(*p)) {
      for (; IsDigit(*p); ++p)
        if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
      if (negativeExponent) exponent = -exponent;
      cursor = p;
    }
  }
  long double n = (long double)(exponent - fractionDigits);
  long double v = digits * std::exp(std::log(10.0L) * n);
  return double(negative ? -v : v);
}

void SaveStringToFile(const std::string& fileName, std::string_view text) {
  std::unique_ptr<TStream> stream = OpenApplicationFileStream(fileName, fmCreate);
  if (!text.empty()) stream->WriteBuffer(text.data(), int64_t(text.size()));
  stream->Flush();
}

std::string LoadStringFromFile(const std::string& fileName) {
  if (!ApplicationFileExists(fileName)) return {};
  return OpenApplicationFileStream(fileName, fmOpenRead)->ReadAll();
}

int64_t SizeOfFile(const std::string& fileName) {
  if (!ApplicationFileExists(fileName)) return 0;
  return OpenApplicationFileStream(fileName, fmOpenRead)->Size();
}

const uint8_t* SqrtIntensityTable() {
  static uint8_t table[256];
  if (table[255] != 255)
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(std::sqrt(i / 255.0) * 255);
  return table;
}

}  // namespace kv
