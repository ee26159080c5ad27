// Small utilities: powers of two, number scanning, string files, the intensity table.
#include "core/persist/utilities.h"

#include <cmath>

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
long double PowerOfTen(long long exponent) { return std::pow(10.0L, (long double)exponent); }
}  // namespace

bool TryTextToFloat(std::string_view text, double& value) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  long double mantissa = 0;
  long long fractionDigits = 0, exponent = 0;
  bool negative = false, separator = false, anyDigit = false;
  size_t i = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == ' ') {
      if (mantissa != 0) return false;
    } else if (c == '+' || c == '-') {
      if (i != 0) return false;
      negative = c == '-';
    } else if (c == ',' || c == '.') {
      if (separator) return false;
      separator = true;
    } else if (IsDigit(c)) {
      mantissa = mantissa * 10 + (c - '0');
      fractionDigits += separator;
      anyDigit = true;
    } else if (c == 'e' || c == 'E') {
      break;
    } else {
      return false;
    }
  }
  if (!anyDigit) return false;
  if (i < text.size()) {  // exponent: optional sign right after the letter, then digits to the end
    size_t j = i + 1;
    bool negativeExponent = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) negativeExponent = text[j++] == '-';
    if (j == text.size()) return false;
    for (; j < text.size(); ++j) {
      if (!IsDigit(text[j])) return false;
      if (exponent < 100000) exponent = exponent * 10 + (text[j] - '0');
    }
    if (negativeExponent) exponent = -exponent;
  }
  long double v = mantissa * PowerOfTen(exponent - fractionDigits);
  if (!std::isfinite(double(v))) return false;  // out of range
  value = double(negative ? -v : v);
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
