// The matches walk text and mask with a count of pending stars; a literal or a set after a star
// tries each later text position in turn, recursing on the rest of the mask.
#include "hostlib/wildcard.h"

#include "scriptlib/string_ops.h"

namespace kv {

namespace {

// A text with NUL as its end: reading at or past the end gives 0.
struct TCursor {
  std::string_view s;
  char operator[](size_t i) const { return i < s.size() ? s[i] : '\0'; }
  bool AtEnd(size_t i) const { return (*this)[i] == '\0'; }
  std::string_view From(size_t i) const { return i < s.size() ? s.substr(i) : std::string_view(); }
};

std::string_view UntilNul(std::string_view s) { return s.substr(0, s.find('\0')); }

// Whether `c` is in the set that starts at mask position j (at its '[').
bool Member(TCursor m, size_t j, char c) {
  size_t p = j + 1;
  bool negate = false;
  if (m[p] == '~') {
    negate = true;
    ++p;
  }
  bool found = false;
  while (!found && m[p] != ']' && !m.AtEnd(p)) {
    if (m[p] == '\\') ++p;
    if (m[p + 1] == '-') {
      size_t q = m[p + 2] == '\\' ? p + 3 : p + 2;
      auto uc = static_cast<unsigned char>(c);
      found = static_cast<unsigned char>(m[p]) <= uc && uc <= static_cast<unsigned char>(m[q]);
      p = q + 1;
    } else {
      found = m[p] == c;
      ++p;
    }
  }
  return found != negate;
}

// The mask position after the set that starts at j.
size_t SkipSet(TCursor m, size_t j) {
  ++j;
  while (m[j] != ']' && !m.AtEnd(j)) j += m[j] == '\\' ? 2 : 1;
  return m.AtEnd(j) ? j : j + 1;
}

// Steps over '*', '+' or '?' at mask position j (text position i, pending stars k); false for
// any other mask character.
bool StepRun(char c, size_t& i, size_t& j, int& k) {
  if (c == '*') {
    ++j, ++k;
  } else if (c == '+') {
    ++i, ++j, ++k;
  } else if (c == '?') {
    ++i, ++j;
    if (k > 0) --k;
  } else {
    return false;
  }
  return true;
}

bool Match(TCursor s, TCursor m) {
  size_t i = 0, j = 0;
  int k = 0;
  while (!m.AtEnd(j) && !s.AtEnd(i)) {
    char c = m[j];
    if (StepRun(c, i, j, k)) continue;
    if (c == '[' && k > 0) {
      for (; !s.AtEnd(i); ++i)
        if (Match({s.From(i)}, {m.From(j)})) return true;
      return false;
    } else if (c == '[') {
      if (!Member(m, j, s[i])) return false;
      ++i;
      j = SkipSet(m, j);
    } else {
      if (c == '\\') ++j;
      if (k > 0) {
        for (; !s.AtEnd(i); ++i)
          if (s[i] == m[j] && Match({s.From(i)}, {m.From(j)})) return true;
        return false;
      }
      if (m[j] != s[i]) return false;
      ++i, ++j;
    }
  }
  if (k > 0) i = s.s.size();
  while (m[j] == '*') ++j;
  return m.AtEnd(j) && s.AtEnd(i);
}

// The included match: `found` is the text from the current start to the end of the outermost
// call's text (in its own letter case); a success cuts it at the end of the match. `depth` is 0
// in the outermost call, which alone may restart one character further.
struct TIncluded {
  std::string found;
  int depth = -1;

  bool Match(TCursor s, TCursor m) {
    ++depth;
    bool matched = Walk(s, m);
    --depth;
    return matched;
  }

  bool Walk(TCursor s, TCursor m) {
    if (s.s.empty()) return false;
    size_t i = 0, j = 0;
    int k = 0;
    auto restart = [&] {  // one character further along the outermost text
      if (depth > 0 || found.empty()) return false;
      found.erase(0, 1);
      i = s.s.size() - found.size();
      j = 0;
      return true;
    };
    while (!m.AtEnd(j) && !s.AtEnd(i)) {
      char c = m[j];
      if (StepRun(c, i, j, k)) continue;
      if (c == '[' && k > 0) {
        for (; i <= s.s.size(); ++i)
          if (Match({s.From(i)}, {m.From(j)})) return true;
        return false;
      } else if (c == '[') {
        if (Member(m, j, s[i])) {
          ++i;
          j = SkipSet(m, j);
        } else if (!restart()) {
          return false;
        }
      } else {
        if (c == '\\') ++j;
        if (k > 0) {
          while (!s.AtEnd(i) && s[i] != m[j]) ++i;
          for (; !s.AtEnd(i); ++i)
            if (Match({s.From(i)}, {m.From(j)})) return true;
          return false;
        }
        if (m[j] == s[i]) {
          ++i, ++j;
        } else if (!restart()) {
          return false;
        }
      }
    }
    if (k > 0) i = s.s.size();
    while (m[j] == '*') ++j;
    if (!m.AtEnd(j)) return false;
    found.resize(found.size() - (s.s.size() - i));
    return true;
  }
};

}  // namespace

bool WildcardMatch(std::string_view text, std::string_view mask, bool ignoreCase) {
  std::string s(UntilNul(text)), m(UntilNul(mask));
  if (ignoreCase) {
    s = strops::AnsiUpperCase(std::move(s));
    m = strops::AnsiUpperCase(std::move(m));
  }
  return Match({s}, {m});
}

std::string WildcardIncludedMatch(std::string_view text, std::string_view mask, bool ignoreCase) {
  text = UntilNul(text);
  std::string s(text), m(UntilNul(mask));
  if (s.empty() || m.empty()) return "";
  if (ignoreCase) {
    s = strops::AnsiUpperCase(std::move(s));
    m = strops::AnsiUpperCase(std::move(m));
  }
  TIncluded inc{std::string(text)};
  return inc.Match({s}, {m}) ? inc.found : std::string();
}

int WildcardMaskTest(std::string_view mask) {
  TCursor m{UntilNul(mask)};
  size_t i = 0;
  while (!m.AtEnd(i)) {
    char c = m[i];
    if (c == '\\') {
      if (m.AtEnd(++i)) return 1;
      ++i;
    } else if (c == '[') {
      ++i;
      while (!m.AtEnd(i) && m[i] != ']') {
        i += m[i] == '\\' ? 2 : 1;
        if (m[i] == '-') {
          ++i;
          if (m.AtEnd(i) || m[i] == ']') return 2;
          i += m[i] == '\\' ? 2 : 1;
        }
      }
      if (m[i] != ']') return 3;
      ++i;
    } else {
      ++i;
    }
  }
  return 0;
}

}  // namespace kv
