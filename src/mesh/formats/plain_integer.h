// Short decimal integers read in place, before a general conversion: the indices of text models.
#pragma once
#include <string_view>

namespace kv {

// `text` as an optional minus and one to nine digits; false, with `value` untouched, for any other
// text (a sign of plus, more digits, anything else), which the caller converts the general way.
inline bool ReadPlainInteger(std::string_view text, int& value) {
  const bool negative = !text.empty() && text[0] == '-';
  const size_t digits = text.size() - negative;
  if (digits == 0 || digits > 9) return false;
  int read = 0;
  for (size_t i = negative; i < text.size(); ++i) {
    if (unsigned(text[i] - '0') >= 10) return false;
    read = read * 10 + (text[i] - '0');
  }
  value = negative ? -read : read;
  return true;
}

}  // namespace kv
