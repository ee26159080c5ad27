// Comma-text fields and their numbers.
#include "mesh/formats/model_text.h"

#include <charconv>
#include <cstdint>

#include "core/persist/utilities.h"
#include "platform/exceptions.h"
#include "platform/text_utils.h"

namespace kv {

namespace {

bool IsBlank(char c) { return c >= 1 && c <= ' '; }

}  // namespace

void SplitCommaText(std::string_view text, std::vector<std::string>& fields) {
  fields.clear();
  size_t p = 0;
  const size_t end = std::min(text.size(), text.find('\0'));
  auto skipBlanks = [&] {
    while (p < end && IsBlank(text[p])) ++p;
  };
  skipBlanks();
  while (p < end) {
    std::string& field = fields.emplace_back();
    if (text[p] == '"') {
      for (++p; p < end; ++p) {
        if (text[p] == '"') {
          if (p + 1 < end && text[p + 1] == '"') ++p;
          else {
            ++p;
            break;
          }
        }
        field += text[p];
      }
    } else {
      const size_t start = p;
      while (p < end && !IsBlank(text[p]) && text[p] != ',') ++p;
      field.assign(text.substr(start, p - start));
    }
    skipBlanks();
    if (p < end && text[p] == ',') {
      if (p + 1 == end) fields.emplace_back();
      do ++p;
      while (p < end && IsBlank(text[p]));
    }
  }
}

float FieldFloat(const std::string& field) {
  // Plain decimals take the short path; other forms go to the general conversion.
  float value = 0;
  const char* first = field.data();
  const char* last = first + field.size();
  if (auto [at, error] = std::from_chars(first, last, value, std::chars_format::fixed); error == std::errc() && at == last)
    return value;
  return float(TextToFloatDefault(field, 0));
}

int FieldInt(const std::string& field) {
  int value = 0;
  const char* first = field.data();
  const char* last = first + field.size();
  if (first != last && *first == '+') ++first;
  if (auto [at, error] = std::from_chars(first, last, value); error == std::errc() && at == last && first != last)
    return value;
  throw EConvertError(Format("'%s' is not a valid integer value", field.c_str()));
}

}  // namespace kv
