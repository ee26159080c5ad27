/*
 * Turns a filter text into a column name and a value in one left-to-right pass, and quotes texts
 * in the form that pass reads back. A single index moves over name, equals sign and value,
 * skipping blanks between them. Whatever does not fit, including text left after the value, ends
 * in an EDatabaseError that quotes the whole filter.
 */
#include "platform/filter_expression.h"

#include <charconv>

namespace kv {

namespace {
[[noreturn]] void BadFilter(std::string_view text, const char* what) {
  throw EDatabaseError("Filter expression \"" + std::string(text) + "\": " + what);
}

bool IsFilterBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
}  // namespace

TFilterExpression ParseFilter(std::string_view text) {
  TFilterExpression filter;
  size_t i = 0, n = text.size();
  auto skipBlanks = [&] {
    while (i < n && IsFilterBlank(text[i])) ++i;
  };
  skipBlanks();
  size_t nameStart = i;
  while (i < n && IsNameChar(text[i])) ++i;
  if (i == nameStart) BadFilter(text, "a column name is expected");
  filter.Column = text.substr(nameStart, i - nameStart);
  skipBlanks();
  if (i == n || text[i] != '=') BadFilter(text, "'=' is expected after the column name");
  ++i;
  skipBlanks();
  // Inside quotes, two quotes in a row stand for one and a single one ends the text: 'O''Neil'
  // gives O'Neil, and '' gives an empty text.
  if (i < n && text[i] == '\'') {
    filter.Value.IsText = true;
    for (++i;; ++i) {
      if (i == n) BadFilter(text, "the quoted text is not closed");
      if (text[i] == '\'') {
        if (i + 1 < n && text[i + 1] == '\'') {
          filter.Value.Text += '\'';
          ++i;
          continue;
        }
        ++i;
        break;
      }
      filter.Value.Text += text[i];
    }
  } else {
    size_t start = i;
    while (i < n && !IsFilterBlank(text[i])) ++i;
    std::string_view number = text.substr(start, i - start);
    // from_chars takes no leading plus sign, so it is dropped here: +12 is read as 12.
    if (!number.empty() && number[0] == '+') number.remove_prefix(1);
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(),
                                     filter.Value.Number);
    // The whole word must be used up: 12abc stops at the a and is refused.
    if (number.empty() || ec != std::errc() || end != number.data() + number.size())
      BadFilter(text, "a number or a quoted text is expected after '='");
  }
  skipBlanks();
  if (i != n) BadFilter(text, "only one comparison of a column with a value is supported");
  return filter;
}

std::string QuotedStr(std::string_view text, char quote) {
  std::string quoted(1, quote);
  for (char c : text) {
    quoted += c;
    if (c == quote) quoted += quote;
  }
  return quoted + quote;
}

}  // namespace kv
