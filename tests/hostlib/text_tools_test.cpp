// MFString's text routines as tables, then one script per routine through the unit.
#include <gtest/gtest.h>

#include "host_fixture.h"
#include "hostlib/crc32.h"
#include "hostlib/oem_code_page.h"
#include "hostlib/text_tools.h"

namespace kv {
namespace {

// Checks the text routines twice: first by direct calls with fixed inputs and results, then
// through one script whose whole printed output is compared. Joined folds a token list into one
// string, so empty tokens show as leading, trailing or doubled bars. The direct tests share no
// state. Accented letters are written as single-byte escapes, because the routines work on code
// page bytes and not on UTF-8.
std::string Joined(const std::vector<std::string>& v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) out += (i ? "|" : "") + v[i];
  return out;
}

TEST(TextTools, Tokenize) {
  EXPECT_EQ(Joined(Tokenize(";a;b;", ";", false, true, true)), "a|b");
  // Empty tokens at both ends survive when the last two flags are off; the first flag alone merges
  // the doubled separator inside "a;;b".
  EXPECT_EQ(Joined(Tokenize(";a;b;", ";", false, false, false)), "|a|b|");
  EXPECT_EQ(Joined(Tokenize("a;;b", ";", false, false, false)), "a||b");
  EXPECT_EQ(Joined(Tokenize("a;;b", ";", true, false, false)), "a|b");
  // The size is compared here because Joined gives "" both for no tokens and for one empty token.
  EXPECT_EQ(Tokenize("", ";", false, false, false).size(), 1u);
  EXPECT_EQ(Tokenize("", ";", false, false, true).size(), 0u);
  // The separator argument is a set of characters, not one string to look for.
  EXPECT_EQ(Joined(Tokenize("a b,c", " ,", false, false, false)), "a|b|c");
}

TEST(TextTools, JoinAndTokenValues) {
  // An empty string at the front adds no separator, while one in the middle does; a '\0' separator
  // joins with nothing between.
  EXPECT_EQ(JoinStrings({"", "a", "b"}, ','), "a,b");
  EXPECT_EQ(JoinStrings({"a", "", "b"}, ','), "a,,b");
  EXPECT_EQ(JoinStrings({"a", "b"}, '\0'), "ab");
  EXPECT_EQ(ChangeTokenValue("x=1;y=2", "y", "5", ";"), "x=1;y=5");
  EXPECT_EQ(ChangeTokenValue("x=1;y=2", "z", "5", ";"), "x=1;y=2");
  EXPECT_EQ(ChangeTokenValue("x=1,y=2;z", "Y", "5", ",;"), "x=1,y=2;z");  // names compare with case
  EXPECT_EQ(ChangeTokenValue("x=1,y=2;z", "z", "5", ",;"), "x=1,y=2;z");  // z has no "=": its name is empty
  // A successful change rejoins all tokens with the first separator, so the ";" before z becomes
  // ",". The two unchanged texts above keep their ";".
  EXPECT_EQ(ChangeTokenValue("x=1,y=2;z=0", "z", "5", ",;"), "x=1,y=2,z=5");
}

TEST(TextTools, FormatColumnsPadsEveryColumnToItsWidth) {
  std::vector<std::string> rows = {"a;bb", "ccc;d"};
  ASSERT_TRUE(FormatColumns(rows, ";", " ", 0));
  // Widths come from the longest cell of each column, here 3 and 2, and the last column is padded
  // too, hence the space after "d".
  EXPECT_EQ(Joined(rows), "a   bb|ccc d ");
  rows = {"1;x", "100;yy"};
  ASSERT_TRUE(FormatColumns(rows, ";", "|", 1));
  // With 1 the first column is padded on the left and the second still on the right. The middle
  // bar is Joined's, the other two are the column separator.
  EXPECT_EQ(Joined(rows), "  1|x |100|yy");
  rows = {"no columns", "here"};
  EXPECT_FALSE(FormatColumns(rows, ";", " ", 0));
  EXPECT_FALSE(FormatColumns(rows, "", " ", 0));
}

TEST(TextTools, Crop) {
  const std::string path = "C:\\Program\\Games\\Data\\file.txt";
  EXPECT_EQ(Crop(path, 23, 0, "\\"), "C:\\...\\Data\\file.txt");
  // This result is exactly 23 characters long, so a text that just fills the limit is accepted
  // here.
  EXPECT_EQ(Crop(path, 23, 1, "\\"), "C:\\Program\\...\\file.txt");
  EXPECT_EQ(Crop(path, 20, 1, "\\"), "C:\\...\\file.txt");
  // The form with the drive would be exactly 15 characters, yet the drive is dropped; likewise the
  // 12-character "...\file.txt" gives way to the bare name at limit 12.
  EXPECT_EQ(Crop(path, 15, 0, "\\"), "...\\file.txt");
  EXPECT_EQ(Crop(path, 12, 0, "\\"), "file.txt");
  EXPECT_EQ(Crop(path, 100, 0, "\\"), path);
  EXPECT_EQ(Crop(path, 23, 2, "\\"), "");
}

TEST(TextTools, GermanNumberWords) {
  // Only a lone 1 ends in "eins"; 101 and 1001 end in "ein", and a million takes "eine" and a
  // plural form.
  const std::pair<int32_t, const char*> cases[] = {
      {17, "siebzehn"},        {18, "achtzehn"},          {30, "dreissig"},        {99, "neunundneunzig"},
      {100, "einhundert"},     {1, "eins"},               {-1, "minus eins"},      {0, "null"},
      {101, "einhundertein"},  {1001, "eintausendein"},   {21, "einundzwanzig"},   {1000000, "einemillion"},
      {2000000, "zweimillionen"}, {15, "f\xFCnfzehn"},
      {1234567, "einemillionzweihundertvierunddreissigtausendf\xFCnfhundertsiebenundsechzig"},
  };
  for (auto [n, words] : cases) EXPECT_EQ(NumberToGermanWords(n), words) << n;
  // The smallest int32_t has no positive counterpart, so negating it in 32 bits would overflow;
  // only the prefix is checked.
  EXPECT_EQ(NumberToGermanWords(-2147483647 - 1).substr(0, 6), "minus ");
}

TEST(TextTools, PosXTranslateCrcAndCodePages) {
  // PosX gives the 1-based place where whole copies of the first argument, counted from the start,
  // stop: "ababx" holds two copies and gives 5, "abab" is used up and gives 0.
  EXPECT_EQ(PosX(" ", "  x"), 3);
  EXPECT_EQ(PosX("ab", "ababx"), 5);
  EXPECT_EQ(PosX("ab", "abab"), 0);
  EXPECT_EQ(PosX("ab", "xab"), 1);
  EXPECT_EQ(PosX("ab", "aba"), 3);
  // "a" maps to "x"; "b" has no partner in the shorter table and takes the pad "z". A NUL pad
  // deletes it instead, and without tables the text is upper-cased or, given a pad, overwritten
  // with it.
  EXPECT_EQ(Translate("abc", "x", "ab", "z"), "xzc");
  EXPECT_EQ(Translate("abc", "x", "ab", std::string(1, '\0')), "xc");
  EXPECT_EQ(Translate("abc", "", "", ""), "ABC");
  EXPECT_EQ(Translate("abc", "", "", "-"), "---");
  EXPECT_EQ(static_cast<int32_t>(Crc32("123456789")), -873187034);
  EXPECT_EQ(Crc32(""), 0u);
  EXPECT_EQ(AnsiToOem("\xE4\xF6\xFC\xDF"), "\x84\x94\x81\xE1");  // äöüß
  // The literal is split before "e" because a hex escape would otherwise take that letter as
  // another digit.
  EXPECT_EQ(OemToAnsi(AnsiToOem("Gr\xFC\xDF" "e \xE9t\xE9")), "Gr\xFC\xDF" "e \xE9t\xE9");
}

TEST(MFString, EveryRoutineAnswersThroughTheUnit) {
  std::string out = testing::RunWithHostUnits(R"(
    function Check(S: String; Index: Integer; Flag: Integer): Boolean;
    begin
      Print(S + IntToStr(Index) + IntToStr(Flag) + ' ');
      Result := S <> 'stop';
    end;
    var l, m: TStringList;
    l := MFString.GetTokenList('a;b;stop;c', ';', False, False, False);
    m := MFString.GetTokenList('x', ';', False, False, False);
    PrintLn(IntToStr(l.Count) + ' ' + IntToStr(m.Count) + ' ' + MFString.GetStringFromList(l, '/'));
    PrintLn(MFString.ForEach(l, 'Check', 7)); PrintLn(MFString.ForEach(l, 'NoSuchFunction', 0));
    PrintLn(MFString.ForEach(nil, 'Check', 0));
    MFString.FormatColumns(m, ';', ' ', 0);
    PrintLn(MFString.Chr(65) + '[' + MFString.Chr(256) + ']' + IntToStr(MFString.Ord('a')) + IntToStr(MFString.Ord('')));
    PrintLn(MFString.StringOfChar('xy', 3) + '[' + MFString.StringOfChar('', 3) + ']' + MFString.StringOfChar('x', -1));
    PrintLn(MFString.CmpWC('File.TXT', '*.txt', True)); PrintLn(MFString.IncWC('xxabcyy', 'a*c', False));
    PrintLn(MFString.TestWC('[ab')); PrintLn(MFString.GetCRC32FromString('123456789'));
    PrintLn(MFString.CmpRE('level 12', '[0-9]+$')); PrintLn(MFString.CmpRE('abc', '(')); PrintLn(MFString.CmpRE('a'#10'b', 'a.b'));
    PrintLn(MFString.Num2Text(21) + ' ' + MFString.Translate('abc', 'x', 'ab', 'z', True) + ' ' + IntToStr(MFString.PosX('ab', 'ababx')));
    PrintLn(MFString.Crop('C:\Program\Games\Data\file.txt', 23, 0, '\'));
    PrintLn(MFString.ChangeTokenValue('x=1;y=2', 'y', '5', ';'));
    PrintLn(MFString.OEM2ANSI(MFString.ANSI2OEM('abc')));
    l.Destroy; m.Destroy;)");
  // Check returns False at "stop", so ForEach ends there and "c" is not printed. "A[]970" is
  // Chr(65), an empty Chr(256), 97 for "a" and 0 for an empty string.
  EXPECT_EQ(out,
            "4 1 a/b/stop/c\r\n"
            "a07 b17 stop27 False\r\nFalse\r\nFalse\r\n"
            "A[]970\r\n"
            "xxx[]\r\n"
            "True\r\nabc\r\n3\r\n-873187034\r\n"
            "True\r\nFalse\r\nTrue\r\n"
            "einundzwanzig xzc 5\r\n"
            "C:\\...\\Data\\file.txt\r\n"
            "x=1;y=5\r\n"
            "abc\r\n");
}

}  // namespace
}  // namespace kv
