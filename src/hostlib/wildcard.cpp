// The matches walk text and mask with a count of pending stars; a literal or a set after a star
// tries each later text position in turn, keeping only the latest such choice to come back to.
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

// Where a walk of the mask stopped: at a mismatch or at an end of the text that the mask does not
// allow; at the end of the mask (the text up to `i` matched); or at a branch point, a literal or a
// set after pending stars (mask position `j`, the first text position it may take at or after `i`).
enum class TStop { Failed, Matched, Branch };
struct TWalkEnd {
  TStop stop;
  size_t i = 0, j = 0;
  bool set = false;  // the branch point is a set (not a literal, which may be an escaped '[')
};

// One match of a mask against a text, without recursion. At a branch point the rest of the mask
// is tried from each text position the branch may take, in order, with no pending stars. Only the
// latest branch point is kept: the mask between two branch points takes a fixed number of
// characters, and the positions a later branch may take from a later start are a subset of those
// from an earlier one, so once every position of the later branch has failed no other position of
// an earlier one can succeed. Time is at most text length times mask length; memory is constant.
class TMatcher {
 public:
  // `included`: the mask may end before the text does (the included match), and a literal branch
  // takes every position from the literal's first occurrence on.
  TMatcher(TCursor text, TCursor mask, bool included, const TWildcardPoll& poll)
      : s(text), m(mask), included(included), poll(poll) {}

  // Whether the mask matches from text position `start`; `end` is where the match ends. With
  // `restart` a mismatch before the first branch point moves `start` one character to the right
  // and begins the mask again (the included match's search for the leftmost start).
  bool Run(size_t& start, size_t& end, bool restart) {
    TWalkEnd w = Walk(start, 0, restart ? &start : nullptr);
    TWalkEnd branch{TStop::Failed};  // the latest branch point, at the position being tried
    for (;;) {
      if (w.stop == TStop::Matched) {
        end = w.i;
        return true;
      }
      if (w.stop == TStop::Branch) {
        branch = w;
        branch.i = FirstPosition(w);
      } else if (branch.stop == TStop::Branch) {
        branch.i = NextPosition(branch);
      } else {
        return false;
      }
      if (s.AtEnd(branch.i)) return false;
      w = Walk(branch.i, branch.j, nullptr);
    }
  }

 private:
  TCursor s, m;
  bool included;
  const TWildcardPoll& poll;
  unsigned steps = 0;

  // Counts one step of the walk; every 65536th calls the poll.
  void Step() {
    if ((++steps & 0xFFFF) == 0 && poll) poll();
  }

  size_t FirstPosition(const TWalkEnd& b) {
    return b.set ? b.i : NextLiteral(b.i, b.j);
  }
  size_t NextPosition(const TWalkEnd& b) {
    return b.set || included ? b.i + 1 : NextLiteral(b.i + 1, b.j);
  }
  // The first text position at or after i that holds the mask's literal at j (the end if none).
  size_t NextLiteral(size_t i, size_t j) {
    while (!s.AtEnd(i) && s[i] != m[j]) ++i, Step();
    return i;
  }

  // Walks the mask from (i, j) with no pending stars until a branch point, the end or a mismatch;
  // with `start`, a mismatch restarts the mask one character further.
  TWalkEnd Walk(size_t i, size_t j, size_t* start) {
    if (included && s.AtEnd(i)) return {TStop::Failed};
    int k = 0;
    while (!m.AtEnd(j) && !s.AtEnd(i)) {
      Step();
      char c = m[j];
      if (StepRun(c, i, j, k)) continue;
      bool same;
      if (c == '[') {
        if (k > 0) return {TStop::Branch, i, j, true};
        same = Member(m, j, s[i]);
        if (same) ++i, j = SkipSet(m, j);
      } else {
        if (c == '\\') ++j;
        if (k > 0) return {TStop::Branch, i, j, false};
        same = m[j] == s[i];
        if (same) ++i, ++j;
      }
      if (same) continue;
      if (!start) return {TStop::Failed};
      i = ++*start, j = 0;
    }
    if (k > 0) i = s.s.size();
    while (m[j] == '*') ++j;
    if (!m.AtEnd(j) || (!included && !s.AtEnd(i))) return {TStop::Failed};
    return {TStop::Matched, i};
  }
};

}  // namespace

bool WildcardMatch(std::string_view text, std::string_view mask, bool ignoreCase, const TWildcardPoll& poll) {
  std::string s(UntilNul(text)), m(UntilNul(mask));
  if (ignoreCase) {
    s = strops::AnsiUpperCase(std::move(s));
    m = strops::AnsiUpperCase(std::move(m));
  }
  size_t start = 0, end = 0;
  return TMatcher({s}, {m}, false, poll).Run(start, end, false);
}

std::string WildcardIncludedMatch(std::string_view text, std::string_view mask, bool ignoreCase,
                                  const TWildcardPoll& poll) {
  text = UntilNul(text);
  std::string s(text), m(UntilNul(mask));
  if (s.empty() || m.empty()) return "";
  if (ignoreCase) {
    s = strops::AnsiUpperCase(std::move(s));
    m = strops::AnsiUpperCase(std::move(m));
  }
  size_t start = 0, end = 0;
  if (!TMatcher({s}, {m}, true, poll).Run(start, end, true)) return "";
  return std::string(text.substr(start, end - start));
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
