/*
 * Cuts, joins, aligns, shortens and translates byte strings, and spells integers as German words.
 * ForEachToken is the scanner behind Tokenize, which ChangeTokenValue and FormatColumns use in
 * turn. Crop goes through SplitAt instead, because its delimiter is one whole string and not a set
 * of characters. The functions keep no state between calls, and lengths and positions count bytes.
 */
#include "hostlib/text_tools.h"

#include <algorithm>

#include "scriptlib/string_ops.h"

namespace kv {

void ForEachToken(std::string_view s, std::string_view delimiters, bool repeater, bool ignoreFirst, bool ignoreLast,
                  const std::function<void(std::string&&)>& take) {
  std::string token;
  char previous = 0;
  bool hasPrevious = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (delimiters.find(c) == std::string_view::npos) {
      token += c;
      // An ordinary character ends a run of delimiters. Without this reset, "a;b;c" with repeater
      // would lose its second cut and give "a", "bc".
      hasPrevious = false;
    } else if (i == 0 && ignoreFirst) {
      // The dropped delimiter still starts a run, so with repeater ";;a" gives just "a"; without
      // repeater it gives "" and "a".
      previous = c, hasPrevious = true;
    } else if (!(repeater && hasPrevious && c == previous)) {
      take(std::move(token));
      // A moved-from string has no specified content, so it is emptied before the next token is
      // gathered.
      token.clear();
      previous = c, hasPrevious = true;
    }
  }
  // Without ignoreLast an empty text still yields one empty token, and "a;" yields "a" and "".
  if (!(token.empty() && ignoreLast)) take(std::move(token));
}

std::vector<std::string> Tokenize(std::string_view s, std::string_view delimiters, bool repeater, bool ignoreFirst,
                                  bool ignoreLast) {
  std::vector<std::string> tokens;
  ForEachToken(s, delimiters, repeater, ignoreFirst, ignoreLast,
               [&tokens](std::string&& token) { tokens.push_back(std::move(token)); });
  return tokens;
}

std::string JoinStrings(const std::vector<std::string>& strings, char c) {
  std::string out;
  for (const std::string& s : strings) {
    if (!out.empty() && c != '\0') out += c;
    out += s;
  }
  return out;
}

static char FirstOrNul(std::string_view s) { return s.empty() ? '\0' : s[0]; }

// The delimiters act as a set when cutting, but the tokens are rejoined with the first one alone:
// changing b to 3 in "a=1;b=2" with ",;" gives "a=1,b=3". The first matching token is the one
// replaced.
std::string ChangeTokenValue(std::string_view s, std::string_view name, std::string_view value,
                             std::string_view delimiter) {
  std::vector<std::string> tokens = Tokenize(s, delimiter, false, false, false);
  for (std::string& token : tokens) {
    size_t eq = token.find('=');
    // A token without '=' counts as having an empty name. Passing npos to substr would return the
    // whole token instead, and a bare "b" would match the name b.
    if ((eq == std::string::npos ? std::string_view() : std::string_view(token).substr(0, eq)) != name) continue;
    token = std::string(name) + "=" + std::string(value);
    return JoinStrings(tokens, FirstOrNul(delimiter));
  }
  return std::string(s);
}

bool FormatColumns(std::vector<std::string>& rows, std::string_view delimiter, std::string_view space,
                   int32_t adjustment) {
  if (delimiter.empty()) return false;
  std::vector<std::vector<std::string>> cells;
  std::vector<size_t> widths;
  for (const std::string& row : rows) {
    cells.push_back(Tokenize(row, delimiter.substr(0, 1), false, false, false));
    if (cells.back().size() > widths.size()) widths.resize(cells.back().size());
    for (size_t j = 0; j < cells.back().size(); ++j) widths[j] = std::max(widths[j], cells.back()[j].size());
  }
  // Nothing has been written to rows up to here, so a false result leaves them as they were; an
  // empty list of rows also ends here.
  if (widths.size() <= 1) return false;
  for (size_t r = 0; r < cells.size(); ++r) {
    const auto& row = cells[r];
    std::string line;
    for (size_t j = 0; j < row.size(); ++j) {
      // Cannot wrap below zero, since widths[j] is the largest size of column j over all rows.
      std::string pad(widths[j] - row[j].size(), ' ');
      // Shifting a 32-bit value by 32 or more is undefined, so columns from the 33rd on are
      // left-aligned. An adjustment of 2 right-aligns just the second column.
      bool right = j < 32 && (static_cast<uint32_t>(adjustment) >> j & 1);
      line += right ? pad + row[j] : row[j] + pad;
      if (j + 1 < row.size()) line += space;
    }
    rows[r] = std::move(line);
  }
  return true;
}

static std::vector<std::string> SplitAt(std::string_view s, std::string_view delimiter) {
  std::vector<std::string> parts;
  // An empty delimiter would be found at the same place forever. The result has at least one part
  // on every path, which Crop relies on when it takes the last.
  if (delimiter.empty()) return {std::string(s)};
  size_t start = 0;
  for (size_t at; (at = s.find(delimiter, start)) != std::string_view::npos; start = at + delimiter.size())
    parts.emplace_back(s.substr(start, at - start));
  parts.emplace_back(s.substr(start));
  return parts;
}

// With "C:/one/two/three/a.txt", "/" and len 18, drive, ellipsis and last part take 12. Dir 0 adds
// "three/" and gives "C:/.../three/a.txt"; dir 1 adds "one/" and gives "C:/one/.../a.txt".
std::string Crop(std::string_view s, int32_t len, int32_t dir, std::string_view delimiter) {
  // Signed lengths keep the comparisons with a negative len correct.
  auto length = [](const std::string& t) { return static_cast<int64_t>(t.size()); };
  if (s.empty() || static_cast<int64_t>(s.size()) <= len) return std::string(s);
  std::vector<std::string> parts = SplitAt(s, delimiter);
  const std::string& last = parts.back();
  std::string ellipsis = "..." + std::string(delimiter);
  if (length(ellipsis) + length(last) >= len) return last;
  bool drive = parts.size() > 1 && parts[0].size() > 1 && parts[0].back() == ':';
  std::string d = drive ? parts[0] + std::string(delimiter) : "";
  if (length(d) + length(ellipsis) + length(last) >= len) return ellipsis + last;
  int64_t base = length(d) + length(ellipsis) + length(last);
  size_t first = drive ? 1 : 0, lastButOne = parts.size() - 1;  // middle parts: first..lastButOne-1
  std::string m;
  if (dir == 0) {
    for (size_t i = lastButOne; i-- > first;) {
      std::string next = parts[i] + std::string(delimiter) + m;
      if (base + length(next) > len) break;
      m = std::move(next);
    }
    return d + ellipsis + m + last;
  }
  if (dir == 1) {
    for (size_t i = first; i < lastButOne; ++i) {
      std::string next = m + parts[i] + std::string(delimiter);
      if (base + length(next) > len) break;
      m = std::move(next);
    }
    return d + m + ellipsis + last;
  }
  // The earlier returns do not look at dir, so another dir matters only once there is room for
  // middle parts.
  return "";
}

// Zero gives no text, so that round numbers end cleanly: 300 is "drei" + "hundert" + "". The
// umlauts are single bytes.
static std::string GermanWords(uint32_t n) {
  static const char* const kOnes[] = {"",         "ein",      "zwei",        "drei",        "vier",   "f\xFCnf",
                                      "sechs",    "sieben",   "acht",        "neun",        "zehn",   "elf",
                                      "zw\xF6lf", "dreizehn", "vierzehn",    "f\xFCnfzehn", "sechzehn", "siebzehn"};
  static const char* const kTens[] = {"",         "zehn",    "zwanzig", "dreissig", "vierzig",
                                      "f\xFCnfzig", "sechzig", "siebzig", "achtzig",  "neunzig"};
  if (n == 0) return "";
  if (n <= 17) return kOnes[n];
  if (n <= 19) return std::string(kOnes[n % 10]) + kTens[1];
  if (n <= 99) return n % 10 == 0 ? kTens[n / 10] : std::string(kOnes[n % 10]) + "und" + kTens[n / 10];
  if (n <= 999) return GermanWords(n / 100) + "hundert" + GermanWords(n % 100);
  if (n <= 999999) return GermanWords(n / 1000) + "tausend" + GermanWords(n % 1000);
  uint32_t m = n / 1000000;
  return (m == 1 ? std::string("eine") : GermanWords(m)) + "million" + (m > 1 ? "en" : "") + GermanWords(n % 1000000);
}

// Zero and one standing alone need their own words, because GermanWords gives "" and the combining
// form "ein".
static std::string WholeNumberWords(uint32_t n) {
  if (n == 0) return "null";
  if (n == 1) return "eins";
  return GermanWords(n);
}

std::string NumberToGermanWords(int32_t num) {
  // The magnitude is taken unsigned, so the smallest Integer has words too.
  if (num < 0) return "minus " + WholeNumberWords(0u - static_cast<uint32_t>(num));
  return WholeNumberWords(static_cast<uint32_t>(num));
}

int32_t PosX(std::string_view sub, std::string_view s) {
  if (s.empty() || sub.empty()) return 0;
  size_t p = 0;
  while (p < s.size() && s.substr(p, sub.size()) == sub && p + sub.size() <= s.size()) p += sub.size();
  // For sub "ab", "ababx" stops at offset 4 and gives 5, while "xab" gives 1.
  return p < s.size() ? static_cast<int32_t>(p + 1) : 0;
}

std::string Translate(std::string_view s, std::string_view out, std::string_view in, std::string_view place) {
  char p = FirstOrNul(place);
  if (s.empty()) return "";
  // An empty `in` selects another mode: upper-casing the text, or overwriting each character with
  // the place character.
  if (in.empty()) return p == '\0' ? strops::AnsiUpperCase(std::string(s)) : std::string(s.size(), p);
  std::string result;
  for (char c : s) {
    // The first occurrence in `in` decides. With in "abc", out "xy" and place "-", "cab" becomes
    // "-xy".
    size_t k = in.find(c);
    if (k == std::string_view::npos)
      result += c;
    else if (k < out.size())
      result += out[k];
    else if (p != '\0')
      result += p;
  }
  return result;
}

}  // namespace kv
