/*
 * Provides stateless text helpers: ASCII case folding and comparison, trimming, line splitting and
 * printf-style formatting. Inputs are views that are left unchanged, and string results are fresh
 * copies, so they outlive the text they came from.
 */
#include "platform/text_utils.h"

#include <cstdio>

namespace kv {

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = UpCase(c);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = LowCase(c);
  return r;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Names are mostly matched as they were written (a row's name against its object's): only
  // letters whose bytes differ are folded.
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && UpCase(a[i]) != UpCase(b[i])) return false;
  return true;
}

int CompareText(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so bytes from 0x80 up sort after ASCII whatever the signedness of
    // char.
    int d = (unsigned char)UpCase(a[i]) - (unsigned char)UpCase(b[i]);
    if (d) return d;
  }
  // With an equal common part the shorter text sorts first: "ab" against "ABC" gives -1.
  return int(a.size()) - int(b.size());
}

bool StartsText(std::string_view prefix, std::string_view s) {
  return s.size() >= prefix.size() && SameText(prefix, s.substr(0, prefix.size()));
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    // Without a line ending, end is the text's size, substr yields an empty view and start moves
    // past the end, stopping the loop.
    start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
  }
  return lines;
}

static bool IsBlank(char c) { return (unsigned char)c <= 32; }

std::string TrimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  return std::string(s.substr(0, n));
}

// The right end is trimmed first; an all-blank text leaves end at 0 and gives "".
std::string Trim(std::string_view s) {
  size_t first = 0, end = s.size();
  while (end > 0 && IsBlank(s[end - 1])) --end;
  while (first < end && IsBlank(s[first])) ++first;
  return std::string(s.substr(first, end - first));
}

std::string FormatV(const char* format, va_list args) {
  va_list copy;
  // vsnprintf uses up its argument list, so the measuring pass runs on a copy and args remains for
  // the writing pass.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::string r(size_t(n), '\0');
  // The extra byte is for the terminator, which lands on the string's own.
  std::vsnprintf(r.data(), r.size() + 1, format, args);
  return r;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string r = FormatV(format, args);
  va_end(args);
  return r;
}

}  // namespace kv
