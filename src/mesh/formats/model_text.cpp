// Fields and numbers of the small text model formats.
#include "mesh/formats/model_text.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/persist/utilities.h"

namespace kv::model_text {

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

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

int SplitCommaText(std::string_view line, std::string_view* fields, int capacity) {
  int count = 0;
  auto add = [&](std::string_view field) {
    if (count < capacity) fields[count] = field;
    ++count;
  };
  size_t at = 0;
  const size_t end = line.size();
  while (at < end && IsBlank(line[at])) ++at;
  while (at < end) {
    if (line[at] == '"') {
      const size_t start = ++at;
      while (at < end && !(line[at] == '"' && !(at + 1 < end && line[at + 1] == '"'))) at += line[at] == '"' ? 2 : 1;
      add(line.substr(start, at - start));
      if (at < end) ++at;  // the closing quote
    } else {
      const size_t start = at;
      while (at < end && !IsBlank(line[at]) && line[at] != ',') ++at;
      add(line.substr(start, at - start));
    }
    while (at < end && IsBlank(line[at])) ++at;
    if (at < end && line[at] == ',') {
      if (at + 1 == end) add({});
      do ++at;
      while (at < end && IsBlank(line[at]));
    }
  }
  return count;
}

float FieldToFloat(std::string_view field) {
  float value;
  const char* end = field.data() + field.size();
  const char* start = field.data() + (field.starts_with('+') ? 1 : 0);
  if (!field.empty() && (obj_text::IsDigit(*start) || *start == '-' || *start == '.')) {
    const std::from_chars_result exact = std::from_chars(start, end, value);
    if (exact.ptr == end && exact.ec == std::errc() && std::isfinite(value)) return value;
  }
  return float(TextToFloatDefault(field, 0));
}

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

}  // namespace kv::model_text
