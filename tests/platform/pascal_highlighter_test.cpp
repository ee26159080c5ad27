// The Pascal colouring: which bytes are comments, strings, reserved words and plain text.
#include <gtest/gtest.h>

#include "platform/pascal_highlighter.h"

namespace kv {
namespace {

TEST(PascalStyles, MarksCommentsStringsAndReservedWordsByteForByte) {
  // A: plain, B: comment, C: string, D: reserved word.
  struct TCase {
    const char* Text;
    const char* Styles;
  } cases[] = {
      {"begin x end;", "DDDDDAAADDDA"},
      {"BEGIN Beginning", "DDDDDAAAAAAAAAA"},
      {"{ 'a' } x", "BBBBBBBAA"},
      {"(* { *) x", "BBBBBBBAA"},
      {"x // 'c'\ny", "AABBBBBBAA"},
      {"'it''s' x", "CCCCCCCAA"},
      {"'{ no' x", "CCCCCCAA"},
      {"#13#$0A;", "CCCCCCCA"},
      {"'open\nx", "CCCCCAA"},     // an unclosed string ends with its line
      {"{ open\nx", "BBBBBBBB"},   // an unclosed comment runs to the end
      {"i2 := 3do;", "AAAAAAAAAA"}, // a number swallows the letters after it
      {"caf\xC3\xA9 do", "AAAAAADD"},  // UTF-8 letters belong to the word
  };
  for (const TCase& c : cases) EXPECT_EQ(PascalStyles(c.Text), c.Styles) << c.Text;
}

}  // namespace
}  // namespace kv
