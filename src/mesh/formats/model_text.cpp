// Comma-text fields, numbers, and numbers scanned within a line.
#include "mesh/formats/model_text.h"

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "core/persist/utilities.h"
#include "mesh/formats/obj_text.h"
#include "platform/exceptions.h"
#include "platform/text_utils.h"

namespace kv {

namespace {

bool IsBlank(char c) { return c >= 1 && c <= ' '; }

}  // namespace

void TCommaFields::Spill(std::string_view field) {
  if (count_ == kInlineFields) spilled_.assign(inline_.begin(), inline_.end());
  spilled_.push_back(field);
  ++count_;
}

void TCommaFields::Split(std::string_view text) {
  count_ = 0;
  spilled_.clear();
  undoubled_.clear();
  size_t p = 0;
  const size_t end = std::min(text.size(), text.find('\0'));
  auto skipBlanks = [&] {
    while (p < end && IsBlank(text[p])) ++p;
  };
  skipBlanks();
  while (p < end) {
    const size_t start = p;
    if (text[p] == '"') {
      // Up to the closing quote; a doubled quote stands for one and needs a copy of its own.
      std::string* copy = nullptr;
      for (++p; p < end; ++p) {
        if (text[p] != '"') {
          if (copy) *copy += text[p];
          continue;
        }
        if (p + 1 < end && text[p + 1] == '"') {
          if (!copy) copy = undoubled_.emplace_back(std::make_unique<std::string>(text.substr(start + 1, p - start - 1))).get();
          *copy += '"';
          ++p;
        } else {
          break;
        }
      }
      Add(copy ? std::string_view(*copy) : text.substr(start + 1, std::min(p, end) - start - 1));
      if (p < end) ++p;
    } else {
      while (p < end && !IsBlank(text[p]) && text[p] != ',') ++p;
      Add(text.substr(start, p - start));
    }
    skipBlanks();
    if (p < end && text[p] == ',') {
      if (p + 1 == end) Add({});
      do ++p;
      while (p < end && IsBlank(text[p]));
    }
  }
}

std::vector<std::string> SplitCommaText(std::string_view text) {
  TCommaFields fields;
  fields.Split(text);
  std::vector<std::string> out;
  out.reserve(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) out.emplace_back(fields[i]);
  return out;
}

float FieldFloat(std::string_view field) {
  // Plain decimals take the short path; other forms go to the general conversion.
  float value = 0;
  std::string_view rest = field;
  if (obj_text::CutPlainDecimal(rest, value) && rest.empty()) return value;
  return float(TextToFloatDefault(field, 0));
}

bool FieldFloatInRange(std::string_view field, float& value) {
  // A plain decimal is always within a float's range, zero included (the commonest number of text
  // models), so it needs no second conversion.
  std::string_view rest = field;
  if (float plain = 0; obj_text::CutPlainDecimal(rest, plain) && rest.empty()) return value = plain, true;
  const float read = FieldFloat(field);
  if (read != 0 && std::isfinite(read)) return value = read, true;
  // Zero or not finite: an exponent beyond a float's range, or a true zero (or no number).
  std::string copy(field);
  for (char& c : copy)
    if (c == ',') c = '.';
  errno = 0;
  const double exact = std::strtod(copy.c_str(), nullptr);
  if (!std::isfinite(read) || std::fabs(exact) > FLT_MAX || (errno == ERANGE && std::fabs(exact) > 1)) return false;
  value = read;
  return true;
}

int FieldInt(std::string_view field) {
  int value = 0;
  if (obj_text::ShortDecimalInt(field, value)) return value;
  const char* first = field.data();
  const char* last = first + field.size();
  if (first != last && *first == '+') ++first;
  if (auto [at, error] = std::from_chars(first, last, value); error == std::errc() && at == last && first != last)
    return value;
  throw EConvertError(Format("'%s' is not a valid integer value", std::string(field).c_str()));
}

}  // namespace kv

namespace kv::model_text {

namespace {

// Moves `at` to the first sign or digit of `rest` and past the sign, telling whether it is a minus;
// false, with `rest` emptied, when there is none.
bool SkipToNumber(std::string_view& rest, size_t& at, bool& negative) {
  at = 0;
  while (at < rest.size() && rest[at] != '+' && rest[at] != '-' && !obj_text::IsDigit(rest[at])) ++at;
  if (at == rest.size()) {
    rest = {};
    return false;
  }
  negative = rest[at] == '-';
  if (rest[at] == '+' || rest[at] == '-') ++at;
  return true;
}

}  // namespace

bool ScanNumber(std::string_view& rest, double& value) {
  size_t at;
  bool negative;
  if (!SkipToNumber(rest, at, negative)) return false;
  const char* begin = rest.data() + at;
  const char* end = rest.data() + rest.size();
  // Digits, point and exponent as from_chars reads them; a sign without digits reads as 0.
  const std::from_chars_result read = std::from_chars(begin, end, value, std::chars_format::general);
  if (read.ptr == begin || !obj_text::IsDigit(*begin)) {
    value = 0;
    rest.remove_prefix(at);
    return true;
  }
  if (read.ec == std::errc::result_out_of_range) {  // beyond a double: too large, or too small when the exponent is negative
    const std::string_view number(begin, size_t(read.ptr - begin));
    const size_t e = number.find_first_of("eE");
    value = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-'
                ? 0
                : std::numeric_limits<double>::infinity();
  }
  if (negative) value = -value;
  rest.remove_prefix(size_t(read.ptr - rest.data()));
  return true;
}

bool ScanVector(std::string_view& rest, TAffineVector3f& v) {
  for (int k = 0; k < 3; ++k) {
    double value;
    if (!ScanNumber(rest, value)) return false;
    v[k] = float(value);
  }
  return true;
}

bool ScanInteger(std::string_view& rest, int64_t& value) {
  size_t at;
  bool negative;
  if (!SkipToNumber(rest, at, negative)) return false;
  uint64_t magnitude = 0;
  constexpr uint64_t kLimit = uint64_t(std::numeric_limits<int64_t>::max());
  for (; at < rest.size() && obj_text::IsDigit(rest[at]); ++at)
    magnitude = magnitude > (kLimit - 9) / 10 ? kLimit : magnitude * 10 + uint64_t(rest[at] - '0');
  value = negative ? -int64_t(magnitude) : int64_t(magnitude);
  rest.remove_prefix(at);
  return true;
}

void RefuseUtf16Text(std::string_view text) {
  if (text.size() < 2) return;
  const unsigned char first = static_cast<unsigned char>(text[0]), second = static_cast<unsigned char>(text[1]);
  const bool littleEndian = (first == 0xFF && second == 0xFE) || (first != 0 && second == 0);
  const bool bigEndian = (first == 0xFE && second == 0xFF) || (first == 0 && second != 0);
  if (littleEndian || bigEndian)
    throw EReadError(Format("the file is UTF-16 text (%s); model files are 8-bit text",
                            littleEndian ? "little-endian" : "big-endian"));
}

}  // namespace kv::model_text
