// Wildcard masks: whole-text matches, the included match and the mask test.
#include <gtest/gtest.h>

#include "hostlib/wildcard.h"
#include "support/run_on_small_stack.h"

namespace kv {
namespace {

// Runs wildcard masks against fixed texts for three questions: whether a mask covers the whole
// text, which part of a text it matches, and whether the mask is well formed. The first two also
// run with very long masks on a small stack, where deep recursion or repeated backtracking would
// show. Each table row is independent.
TEST(Wildcard, WholeTextMatch) {
  struct TCase {
    const char *text, *mask;
    bool ignoreCase, matches;
  };
  // "*" may stand for nothing, "+" needs at least one character, and "~" negates a set. The "*?x"
  // rows expect no match: a star right before "?" does not move on to later positions, unlike a
  // star before a set.
  const TCase cases[] = {
      {"readme.txt", "*.txt", false, true}, {"readme", "*.*", false, false}, {"anything", "*", false, true},
      {"", "*", false, true},               {"", "+", false, false},         {"", "?", false, false},
      {"abc", "a+", false, true},           {"a", "a+", false, false},       {"abcx", "*?x", false, false},
      {"abx", "*?x", false, false},         {"ax", "?x", false, true},       {"a5", "[a-z][0-9]", false, true},
      {"A5", "[a-z][0-9]", true, true},     {"A5", "[a-z][0-9]", false, false}, {"a5", "[~a-z]5", false, false},
      {"]x", "[\\]]x", false, true},        {"a*b", "a\\*b", false, true},   {"axb", "a\\*b", false, false},
      {"README.TXT", "*.txt", true, true},  {"README.TXT", "*.txt", false, false},
      {"level12.zrd", "level*[0-9].zrd", false, true},  // a set after a star tries every later position
      {"55", "*[0-9]", false, true},        {"ab", "*[0-9]", false, false},  {"x-y", "x[\\-]y", false, true},
      {"abcabd", "*ab?", false, true},      {"abcabd", "*ab?c", false, false}, {"aXbYc", "*X*Y?", false, true},
      {"mississippi", "*ss*ss*pi", false, true}, {"mississippi", "*ss*ss*ss*", false, false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(WildcardMatch(c.text, c.mask, c.ignoreCase), c.matches) << c.text << " ~ " << c.mask;
}

TEST(Wildcard, IncludedMatchFindsTheLeftmostPartInTheTextsOwnCase) {
  struct TCase {
    const char *text, *mask;
    bool ignoreCase;
    const char* found;
  };
  // A trailing "*" or "+" runs to the end of the text, and "+" is no repeat of the set before it:
  // "[0-9]+" is one digit and then anything, so "12y". No match and an empty mask both give "".
  const TCase cases[] = {
      {"xxabcyy", "a*c", false, "abc"}, {"xyz", "a", false, ""},       {"xxAbCyy", "a*c", true, "AbC"},
      {"abcdef", "b*", false, "bcdef"}, {"aabx", "ab", false, "ab"},   {"", "a", false, ""},
      {"abc", "", false, ""},           {"x12y", "[0-9]+", false, "12y"}, {"abc", "x*", false, ""},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(WildcardIncludedMatch(c.text, c.mask, c.ignoreCase), c.found) << c.text << " ~ " << c.mask;
}

// Masks a script can build: one star per character of a long mask must not cost a frame each, and a
// star before each of many literals must not try every way of placing them.
TEST(Wildcard, LongAndBacktrackingMasksMatchOnASmallStack) {
  test::RunOnSmallStack([] {
    std::string stars;
    for (int n = 0; n < 500000; ++n) stars += "*a";
    const std::string manyA(500000, 'a');
    EXPECT_TRUE(WildcardMatch(manyA, stars, false));
    // One "a" fewer than the mask's 500000 literals, so the last one finds nothing to match.
    EXPECT_FALSE(WildcardMatch(manyA.substr(1), stars, false));
    EXPECT_FALSE(WildcardMatch(manyA, stars + "b", false));
    // The leading star also takes "xx", so the leftmost match starts at the beginning of the text.
    EXPECT_EQ(WildcardIncludedMatch("xx" + manyA, stars, false), "xx" + manyA);
    EXPECT_EQ(WildcardIncludedMatch(manyA, stars + "b", false), "");

    const std::string forty(40, 'a'), exponential = "*a*a*a*a*a*a*a*a*a*a*a*a*b";
    // Without a "b" every placement of the literals among the forty letters fails, so trying them
    // all would take far too long.
    EXPECT_FALSE(WildcardMatch(forty, exponential, false));
    EXPECT_TRUE(WildcardMatch(forty + "b", exponential, false));
    EXPECT_EQ(WildcardIncludedMatch(forty, exponential, false), "");
    // The match stops at "b", the mask's last literal, and leaves out the final "x".
    EXPECT_EQ(WildcardIncludedMatch("x" + forty + "bx", exponential, false), "x" + forty + "b");
    EXPECT_FALSE(WildcardMatch(forty, "*[a]*[a]*[a]*[a]*[a]*[a]*[a]*[a]*[a]*[a]*b", false));
  });
}

TEST(Wildcard, MaskTest) {
  // 1 is a backslash with nothing after it, 2 a range without its end, 3 a set left open. "[a-"
  // reports the range before the open set, and "[\" the open set before the backslash.
  const std::pair<const char*, int> cases[] = {{"a\\", 1}, {"[a-]", 2}, {"[ab", 3},  {"[a\\]b]", 0},
                                               {"", 0},    {"*.t?t", 0}, {"[a-", 2}, {"[\\", 3}};
  for (auto [mask, result] : cases) EXPECT_EQ(WildcardMaskTest(mask), result) << mask;
}

}  // namespace
}  // namespace kv
