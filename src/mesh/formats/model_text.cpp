// Comma-text fields and their numbers.
#include "mesh/formats/model_text.h"

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/persist/utilities.h"
#include "mesh/formats/obj_text.h"
#include "platform/exceptions.h"
#include "platform/text_utils.h"

namespace kv {

namespace {

bool IsBlank(char c) { return c >= 1 && c <= ' '; }

}  // namespace

void TCommaFields::Split(std::string_view text) {
  fields_.clear();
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
      fields_.push_back(copy ? std::string_view(*copy) : text.substr(start + 1, std::min(p, end) - start - 1));
      if (p < end) ++p;
    } else {
      while (p < end && !IsBlank(text[p]) && text[p] != ',') ++p;
      fields_.push_back(text.substr(start, p - start));
    }
    skipBlanks();
    if (p < end && text[p] == ',') {
      if (p + 1 == end) fields_.emplace_back();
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
  const char* first = field.data();
  const char* last = first + field.size();
  if (first != last && *first == '+') ++first;
  if (auto [at, error] = std::from_chars(first, last, value); error == std::errc() && at == last && first != last)
    return value;
  throw EConvertError(Format("'%s' is not a valid integer value", std::string(field).c_str()));
}

}  // namespace kv
