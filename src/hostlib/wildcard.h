// Wildcard masks of the host libraries: '*' any run, '+' one or more characters, '?' exactly one
// (it also cancels one pending '*' or '+'), '[a-z]' a set ('~' right after '[' negates it, '\'
// escapes inside), '\c' the character c itself. Texts are single-byte; a NUL ends them.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace kv {

// A match takes at most text length times mask length steps, and calls `poll` (when given) every
// so many of them: a caller that may be asked to stop throws from it.
using TWildcardPoll = std::function<void()>;

// Whether `mask` matches the whole of `text`; with `ignoreCase` both are upper-cased first.
bool WildcardMatch(std::string_view text, std::string_view mask, bool ignoreCase, const TWildcardPoll& poll = {});
// The leftmost part of `text` from which `mask` matches a beginning, in `text`'s own letter case
// (the mask need not reach the end of the text); empty when there is none.
std::string WildcardIncludedMatch(std::string_view text, std::string_view mask, bool ignoreCase,
                                  const TWildcardPoll& poll = {});
// 0 for a well-formed mask; 1 when it ends with '\', 2 when a range in a set has no upper bound,
// 3 when a set is not closed.
int WildcardMaskTest(std::string_view mask);

}  // namespace kv
