// String functions: number text in both directions, substrings at every boundary, case and
// comparison rules, and the script-visible behaviour of var parameters and failures.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/memory_peak.h"
#include "script_fixture.h"
#include "scriptlib/string_ops.h"

namespace kv {
namespace {
using namespace strops;
using testing::RunWithLibraries;

TEST(StringOps, FloatToStrForms) {
  struct Case { double f; const char* text; };
  // Text has at most 15 significant digits, so 0.1 + 0.2 prints 0.3. The exponent form starts at
  // 1E15 and below 0.0001. It has to be chosen after rounding: 9.999999999999999e14 has 16 digits
  // and rounds up to 1E15. Negative zero loses its sign.
  for (auto [f, text] : {Case{0.0001, "0.0001"}, {0.00001, "1E-5"}, {1e15, "1E15"}, {999999999999999.0, "999999999999999"},
                         {1.0 / 3, "0.333333333333333"}, {0, "0"}, {-0.0, "0"}, {-1.5, "-1.5"}, {100, "100"},
                         {123.456, "123.456"}, {1.5e300, "1.5E300"}, {-2.5e-10, "-2.5E-10"}, {0.1 + 0.2, "0.3"},
                         {NAN, "NAN"}, {INFINITY, "INF"}, {-INFINITY, "-INF"}, {9.999999999999999e14, "1E15"}}) {
    EXPECT_EQ(FloatToText(f), text) << f;
  }
}

TEST(StringOps, StrToIntAcceptsOnlyTheGrammar) {
  struct Case { const char* text; std::optional<int32_t> value; };
  // Spaces may lead but not trail. Hex digits fill all 32 bits, so $FFFFFFFF is -1, while the
  // decimal 2147483648 is refused as out of range; a ninth hex digit is refused too.
  for (auto [text, value] : {Case{"  -12", -12}, {"+7", 7}, {"$ff", 255}, {"0XfF", 255}, {"x10", 16}, {"-$10", -16},
                             {"$FFFFFFFF", -1}, {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
                             {"2147483648", std::nullopt}, {"-2147483649", std::nullopt}, {"12 ", std::nullopt},
                             {"", std::nullopt}, {"-", std::nullopt}, {"$", std::nullopt}, {"$123456789", std::nullopt},
                             {"1-2", std::nullopt}, {"--1", std::nullopt}, {"99999999999999999999999", std::nullopt}}) {
    EXPECT_EQ(TryStrToInt(text), value) << text;
  }
}

TEST(StringOps, StrToFloatAcceptsOnlyTheGrammar) {
  struct Case { const char* text; std::optional<double> value; };
  // A lone point counts as 0 but empty text is an error, and an exponent mark needs digits after
  // it. Too large a value becomes infinity rather than a failure, even when the exponent itself
  // would not fit in an int.
  for (auto [text, value] : {Case{" 1.5e3 ", 1500.0}, {"-.5", -0.5}, {"5.", 5.0}, {"+2E-2", 0.02}, {"1e400", INFINITY},
                             {"1e99999999999", INFINITY}, {"1,5", std::nullopt}, {".", 0.0}, {"", std::nullopt},
                             {"1e", std::nullopt}, {"e5", std::nullopt}, {"1.5x", std::nullopt}, {"0.1", 0.1}}) {
    EXPECT_EQ(TryStrToFloat(text), value) << text;
  }
  EXPECT_THROW(StrToFloat("abc"), EConvertError);
}

TEST(StringOps, SubstringsNeverLeaveTheText) {
  // Positions start at 1. A start below 1 is moved to 1 without shortening the count, so two
  // characters still come back.
  EXPECT_EQ(Copy("abc", 0, 2), "ab");
  EXPECT_EQ(Copy("abc", 3, 5), "c");
  EXPECT_EQ(Copy("abc", 4, 1), "");
  EXPECT_EQ(Copy("abc", 2, -1), "");
  // With these extremes, start plus length or start minus one overflows 32 bits unless the values
  // are limited or widened first.
  EXPECT_EQ(Copy("abc", INT32_MIN, INT32_MAX), "abc");
  EXPECT_EQ(Copy("abc", INT32_MAX, INT32_MAX), "");
  EXPECT_EQ(RightStr("abcdef", 2), "ef");
  EXPECT_EQ(RightStr("abc", 10), "abc");
  EXPECT_EQ(RightStr("abc", -1), "");
  struct Edit { int32_t index, len; const char* after; };
  // Delete ignores an index of 0 altogether, whereas Copy moves it to 1. The last case removes
  // everything from position 2, where index plus length would overflow.
  for (auto [index, len, after] : {Edit{3, 100, "ab"}, {0, 2, "abcdef"}, {7, 1, "abcdef"}, {2, 0, "abcdef"}, {2, INT32_MAX, "a"}}) {
    std::string s = "abcdef";
    Delete(s, index, len);
    EXPECT_EQ(s, after) << index << "," << len;
  }
  // Insert moves its position into the text: past the end it appends, below 1 it goes to the
  // front.
  for (auto [index, after] : {std::pair{10, "abcX"}, {-5, "Xabc"}, {2, "aXbc"}, {INT32_MAX, "abcX"}}) {
    std::string s = "abc";
    Insert("X", s, index);
    EXPECT_EQ(s, after);
  }
  // Source and target are the same string, so the source must not change while it is being
  // inserted: a + ab + b.
  std::string self = "ab";
  Insert(self, self, 2);
  EXPECT_EQ(self, "aabb");
}

TEST(StringOps, SearchCaseAndCompare) {
  // Empty search text is reported as not found, unlike std::string::find, which would match at the
  // start.
  EXPECT_EQ(Pos("", "abc"), 0);
  EXPECT_EQ(Pos("bc", "abcbc"), 2);
  EXPECT_EQ(Pos("abcd", "abc"), 0);
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  // The digit count is only a minimum, so -1 keeps all eight digits; a count as large as 40 adds
  // no padding.
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
  EXPECT_EQ(IntToHex(1, 40), "1");
  // The result is the difference of the first unequal bytes, or of the lengths when one text
  // begins the other: C - D is -1, and 2 - 4 is -2. CompareText ignores case first.
  EXPECT_EQ(CompareText("abc", "ABD"), -1);
  EXPECT_EQ(CompareStr("a", "A"), 32);
  EXPECT_EQ(CompareText("ab", "abcd"), -2);
  EXPECT_EQ(CompareStr("\xE9", "a"), 0xE9 - 'a');  // bytes compare unsigned
  EXPECT_EQ(AnsiCompareText("\xE9t\xE9", "\xC9T\xC9"), 0);
  EXPECT_EQ(UpperCase("ab\xE9z"), "AB\xE9Z");
  // Upper and lower forms are not a fixed distance apart: E9 and C9 differ by 20 hex, 9A and 8A by
  // 10, and FF pairs with 9F. F7 and DF have no partner and stay.
  EXPECT_EQ(AnsiUpperCase("\xE9\xFF\x9A\xF7\xDF"), "\xC9\x9F\x8A\xF7\xDF");
  EXPECT_EQ(AnsiLowerCase("\xC9\x9F\x8A\xD7"), "\xE9\xFF\x9A\xD7");
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  // An empty character argument is filled in as a space.
  EXPECT_EQ(StringOfChar("", 3), "   ");
  // Trimming removes control characters such as \x01 as well as spaces.
  EXPECT_EQ(TrimLeft(TrimRight(" \t\r\n\x01 ")), "");
  EXPECT_EQ(LastDelimiter(".\\", "C:\\dir\\a.b.c"), 11);
  // The views carry explicit lengths because a C string would end at the zero byte. A zero byte
  // never counts as a delimiter, although the text has one at position 2.
  EXPECT_EQ(LastDelimiter(std::string_view("\0", 1), std::string_view("a\0", 2)), 0);
  EXPECT_TRUE(IsDelimiter(";", "a;b", 2));
  EXPECT_FALSE(IsDelimiter(";", "a;b", 4));
}

TEST(StringFunctions, ScriptsCallThemWithoutAUnitName) {
  // SetCharAt leaves the string alone when the position is past the end or the character is empty,
  // so only Z appears. Chr keeps the low byte: 321 - 256 = 65, the letter A. CharAt gives empty
  // text on both sides of the valid range, hence "[]".
  EXPECT_EQ(RunWithLibraries(R"(
    var s: String = 'abcdef';
    Delete(s, 3, 100); Print(s + ',');
    s := 'abc'; Insert('X', s, 10); Print(s + ',');
    SetCharAt(s, 1, 'Z'); SetCharAt(s, 9, 'Q'); SetCharAt(s, 2, ''); Print(s + ',');
    SetLength(s, 2); Print(s + ',');
    Print(IntToStr(StrToIntDef('', 7)) + Chr(321) + IntToStr(Ord('')) + '[' + CharAt('abc', 4) + CharAt('abc', 0) + ']' + CharAt('abc', 2));
    Print(',' + MidStr('abcdef', 2, 3) + LeftStr('abc', -1) + RightStr('abcdef', 2) + FloatToStr(StrToFloatDef('1,5', 2.5)));
  )"), "ab,abcX,ZbcX,Zb,7A0[]b,bcdef2.5");
}

// A length past the string limit is refused before the string is built: the memory the process
// ever held grows by far less than the string would take.
TEST(StringFunctions, LengthsPastTheLimitAreRefusedBeforeTheMemoryIsTaken) {
  // The peak never falls, so even a string built and freed at once would show. It has to be read
  // before the first call.
  const int64_t peakBefore = MemoryPeak().Bytes;
  // 268435457 is exactly one past the limit, which checks the boundary itself; the other two are
  // far beyond it.
  for (const char* call : {"SetLength(s, 2147483647)", "s := StringOfChar('ab', 2147483647)",
                           "s := StringOfChar('a', 268435457)"}) {
    const std::string out = RunWithLibraries(std::string("var s: String; try ") + call +
                                             "; except Print('refused;'); end; Print(IntToStr(Length(s)));");
    EXPECT_EQ(out, "refused;0") << call;
  }
  const std::string message = RunWithLibraries("var s: String; SetLength(s, 2147483647);");
  EXPECT_EQ(message, "|String of 2147483647 characters exceeds the limit of 268435456");
  // The allowance is 100 MiB, well below the 256 MiB that the smallest of the refused strings
  // would need.
  EXPECT_LT(MemoryPeak().Bytes - peakBefore, int64_t(100) << 20);
}

TEST(StringFunctions, ConversionFailuresStopTheScriptWithTheirMessage) {
  for (auto [call, message] : {std::pair{"StrToInt('12x')", "'12x' is not a valid integer value"},
                               {"StrToFloat('1,5')", "'1,5' is not a valid floating point value"}}) {
    std::string out = RunWithLibraries(std::string("Print('before'); Print(") + call + "); Print('after');");
    // Output printed before the failure is kept, and the bar straight after it shows that the
    // message follows at once; the check below makes sure no later statement ran.
    EXPECT_EQ(out.substr(0, 7), "before|") << out;
    EXPECT_NE(out.find(message), std::string::npos) << out;
    EXPECT_EQ(out.find("after"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace kv
