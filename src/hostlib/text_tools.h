// Text routines of the unit MFString: tokens, joining, column layout, path cropping, German
// number words, leading repetitions and character translation. Positions count from 1.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// Cuts `s` at every character of `delimiters` (a set of single characters). With `repeater` a
// run of the same delimiter counts once; `ignoreFirst` drops a delimiter at position 1;
// `ignoreLast` drops a final empty token.
std::vector<std::string> Tokenize(std::string_view s, std::string_view delimiters, bool repeater, bool ignoreFirst,
                                  bool ignoreLast);
// The same tokens handed to `take` one by one, in order, as they are cut.
void ForEachToken(std::string_view s, std::string_view delimiters, bool repeater, bool ignoreFirst, bool ignoreLast,
                  const std::function<void(std::string&&)>& take);
// The strings joined with `c` (none when c is NUL); an empty first string adds no delimiter.
std::string JoinStrings(const std::vector<std::string>& strings, char c);
// Replaces the token "name=..." of `s` by "name=value"; `s` unchanged when there is none.
std::string ChangeTokenValue(std::string_view s, std::string_view name, std::string_view value,
                             std::string_view delimiter);
// Pads the delimited columns of `rows` to common widths (right-aligned where bit j of
// `adjustment` is set), joined with `space`. False, and rows unchanged, with at most one column or
// an empty delimiter.
bool FormatColumns(std::vector<std::string>& rows, std::string_view delimiter, std::string_view space,
                   int32_t adjustment);
// Shortens a path-like text to at most `len` characters with "..." (dir 0 keeps the trailing
// parts, 1 the leading ones; any other dir gives "").
std::string Crop(std::string_view s, int32_t len, int32_t dir, std::string_view delimiter);
// `num` in German words ("einundzwanzig", "minus eins", "zweimillionen").
std::string NumberToGermanWords(int32_t num);
// The position after the leading repetitions of `sub` in `s`; 0 when they fill it or one is empty.
int32_t PosX(std::string_view sub, std::string_view s);
// Replaces each character of `s` found in `in` by the one at the same place of `out`, by the
// first character of `place` when `out` is shorter, or deletes it without a `place`.
std::string Translate(std::string_view s, std::string_view out, std::string_view in, std::string_view place);

}  // namespace kv
