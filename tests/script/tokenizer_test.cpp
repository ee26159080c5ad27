// Tokenizer: token streams with positions, literals, keywords and the scanner's error messages.
#include <gtest/gtest.h>

#include "script/tokenizer.h"

namespace kv {
namespace {

// "kind text@line:col" per token, or the first message when scanning stops.
std::string Scan(const std::string& text) {
  // Declared outside the try block so that the handler below can still read the message after the
  // tokenizer has thrown.
  TMsgs msgs;
  TTokenizer t(text, msgs, TMsgs::MainModuleName);
  std::string out;
  try {
    // The loop ends only when the text runs out or scanning throws, so the body has to drop the
    // token it has just printed to make progress.
    while (t.HasToken()) {
      TToken& k = t.Current();
      if (!out.empty()) out += ' ';
      out += TokenTypeName(k.Kind);
      // The value is printed as the tokenizer stored it, with its sign: $FFFFFFFF fills 32 bits
      // and comes out as -1, while $1F gives 31.
      if (k.Kind == ttIntVal) out += "=" + std::to_string(k.IntValue);
      else if (k.Kind == ttFloatVal) out += "=" + std::to_string(k.FloatValue);
      else if (k.Kind == ttStrVal || k.Kind == ttName) out += "'" + k.Text + "'";
      out += "@" + std::to_string(k.Pos.Line) + ":" + std::to_string(k.Pos.Col);
      t.Drop();
    }
  } catch (EScriptError&) {
    // The tokens gathered so far are thrown away. For "a @ b" the name a was already in out, yet
    // the caller gets just the message about "@".
    return msgs.Msgs(0).AsInfo();
  }
  return out;
}

// A two-character operator needs its characters side by side: "x :=1" gives one token at column 3,
// "x: =1" gives ":" and "=" at columns 2 and 4. Neighbouring quoted parts and #codes join into one
// string placed at its first character. In "1..5" the first point is not taken as a decimal point,
// and the ".." token carries no source position, which prints as -1:-1. Keywords print their type
// name whatever their case, without the text.
TEST(Tokenizer, TokenStreams) {
  struct Case {
    const char* text;
    const char* tokens;
  } cases[] = {
      {"x:=1", "name'x'@1:1 :=@1:2 integer=1@1:4"},
      {"x :=1", "name'x'@1:1 :=@1:3 integer=1@1:5"},
      {"x: =1", "name'x'@1:1 :@1:2 =@1:4 integer=1@1:5"},
      {"a<>b", "name'a'@1:1 <>@1:2 name'b'@1:4"},
      {"a< >b", "name'a'@1:1 <@1:2 >@1:4 name'b'@1:5"},
      {"$1F", "integer=31@1:1"},
      {"$FFFFFFFF", "integer=-1@1:1"},
      {"#$41'b'", "string'Ab'@1:1"},
      {"'ab'#13#10'cd'", "string'ab\r\ncd'@1:1"},
      {"'it''s'", "string'it's'@1:1"},
      {"1.5e-3", "float=0.001500@1:1"},
      {"1..5", "integer=1@1:1 ..@-1:-1 integer=5@1:4"},
      {"Begin BEGIN begin", "BEGIN@1:1 BEGIN@1:7 BEGIN@1:13"},
      {"a+b", "name'a'@1:1 +@1:2 name'b'@1:3"},
      {"{ comment } x // line\ny", "name'x'@1:13 name'y'@2:1"},
      {"r.x", "name'r'@1:1 .@1:2 name'x'@1:3"},
      {"\xEF\xBB\xBFx", "name'x'@1:1"},  // a UTF-8 byte-order mark is skipped
  };
  for (auto& c : cases) EXPECT_EQ(Scan(c.text), c.tokens) << c.text;
}

// The column is where the scanner stood when it gave up. A wrong character is reported at its own
// place, the "a" of "12abc" at column 3, but a literal that is read in full and then rejected is
// reported just behind it: 99999999999 has 11 digits, so column 12. The end of the text shows up
// as "\r", as in "end.", where a second point was expected at column 5.
TEST(Tokenizer, ErrorsCarryTextAndPosition) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"1.e5", "Syntax Error: Number expected (\"e\") [line: 1, column: 3]"},
      {"12abc", "Syntax Error: Number, point or exponent expected (\"a\") [line: 1, column: 3]"},
      {"x := 'abc", "Syntax Error: End of string constant not found (end of line) (\"\r\") [line: 1, column: 10]"},
      {"a @ b", "Syntax Error: Invalid character (\"@\") [line: 1, column: 3]"},
      {"\n  \"x\"", "Syntax Error: Invalid character (\"\"\") [line: 2, column: 3]"},
      {"end.", "Syntax Error: \".\" expected (\"\r\") [line: 1, column: 5]"},
      {"99999999999", "Syntax Error: Invalid integer constant \"99999999999\" [line: 1, column: 12]"},
      {"#300", "Syntax Error: Invalid char constant \"300\" [line: 1, column: 5]"},
      {"$123456789", "Syntax Error: Invalid hexadezimal constant \"$123456789\" [line: 1, column: 11]"},
      {"{$ 1}", "Syntax Error: Name of compiler switch expected (\" \") [line: 1, column: 3]"},
      // A comment left open at the end: at its brace, never the rest of the source swallowed.
      {"x;\n  { unterminated\ny := 1", "Syntax Error: Unterminated comment [line: 2, column: 3]"},
  };
  for (auto& c : cases) EXPECT_EQ(Scan(c.text), c.message) << c.text;
}

// The handler's answer decides: false for FOO makes the scanner skip that switch up to its brace,
// so x is the first token; true for INCLUDE hands the switch over as a token, with its argument
// and closing brace following as ordinary tokens.
TEST(Tokenizer, SwitchHandlerDecidesWhetherASwitchIsAToken) {
  TMsgs msgs;
  TTokenizer t("{$FOO bar} x {$include 'f'}", msgs, TMsgs::MainModuleName);
  std::vector<std::string> seen;
  t.SetSwitchHandler([&](const std::string& name) {
    // The name arrives in upper case, so the comparison with "INCLUDE" also matches the lower-case
    // spelling in the source.
    seen.push_back(name);
    return name == "INCLUDE";
  });
  ASSERT_TRUE(t.Check(ttName));
  EXPECT_EQ(t.Current().Text, "x");
  t.Drop();
  ASSERT_TRUE(t.Check(ttSWITCH));
  EXPECT_EQ(t.Current().Text, "INCLUDE");
  t.Drop();
  EXPECT_TRUE(t.Check(ttStrVal));
  t.Drop();
  // The brace of an accepted switch is left for the caller to consume.
  EXPECT_TRUE(t.Check(ttCRIGHT));
  // One call per switch, in source order, although the tokens were asked for several times in
  // between.
  EXPECT_EQ(seen, (std::vector<std::string>{"FOO", "INCLUDE"}));
}

TEST(Tokenizer, KeywordsPassCheckNameButNumbersDoNot) {
  TMsgs msgs;
  TTokenizer t("end 5 'x' foo", msgs, TMsgs::MainModuleName);
  EXPECT_TRUE(t.CheckName());
  // Looks one token ahead: "end" is still current here, and the Advance below is what moves on to
  // the 5.
  EXPECT_TRUE(t.PeekIs(ttIntVal));
  t.Advance();
  EXPECT_FALSE(t.CheckName());
  t.Advance();
  EXPECT_FALSE(t.CheckName());
  t.Advance();
  EXPECT_TRUE(t.CheckName());
}

TEST(Messages, TextFormsAndSourceFiles) {
  TMsgs msgs;
  // A source file is identified by name and text together. The same pair returns the same pointer,
  // and the same name with other text gets a new entry.
  const TSourceFile* main = msgs.RegisterSourceFile(TMsgs::MainModuleName, "x");
  EXPECT_EQ(msgs.RegisterSourceFile(TMsgs::MainModuleName, "x"), main);
  EXPECT_NE(msgs.RegisterSourceFile(TMsgs::MainModuleName, "y"), main);
  const TSourceFile* inc = msgs.RegisterSourceFile("/tmp/Inc.pas", "z");
  // Of the four position values the second is the line and the third the column, as the expected
  // texts below show; the first does not appear in them.
  msgs.AddCompilerError({5, 3, 5, main}, "bad");
  msgs.AddCompilerError({1, 1, 2, inc}, "worse");
  msgs.AddInfo("note");
  msgs.AddExecutionError(NullPos, "boom");
  msgs.AddCompilerWarning({1, 2, 1, main}, "careful");
  EXPECT_EQ(msgs.Msgs(0).AsInfo(), "Syntax Error: bad [line: 3, column: 5]");
  // A file other than the main module is named in the position, here in lower case although it was
  // registered as Inc.pas.
  EXPECT_EQ(msgs.Msgs(1).AsInfo(), "Syntax Error: worse [line: 1, column: 2, file: /tmp/inc.pas]");
  EXPECT_EQ(msgs.Msgs(2).AsInfo(), "Info: note");
  EXPECT_EQ(msgs.Msgs(3).AsInfo(), "Runtime Error: boom");
  EXPECT_EQ(msgs.Msgs(4).AsInfo(), "Warning: careful [line: 2, column: 1]");
  // AllText joins the bare texts, without the kind and position that AsInfo adds, and ends each
  // one with a line break.
  EXPECT_EQ(msgs.AllText(), "bad\r\nworse\r\nnote\r\nboom\r\ncareful\r\n");
  EXPECT_TRUE(msgs.HasCompilerErrors);
  EXPECT_TRUE(msgs.HasExecutionErrors);
  msgs.Clear();
  EXPECT_EQ(msgs.Count(), 0);
  EXPECT_FALSE(msgs.HasCompilerErrors);
}

TEST(Messages, LastScriptErrorKeepsTheInnermostPosition) {
  TMsgs msgs;
  int failure = 0;
  msgs.SetLastScriptError({10, 2, 3, nullptr}, &failure);
  msgs.SetLastScriptError({1, 1, 1, nullptr}, &failure);  // an outer statement: ignored
  msgs.AddRuntimeError("Division by zero", &failure);
  // With no failure to match, the message gets no position, even though one was recorded above.
  msgs.AddRuntimeError("other", nullptr);
  EXPECT_EQ(msgs.Msgs(0).AsInfo(), "Runtime Error: Division by zero [line: 2, column: 3]");
  EXPECT_EQ(msgs.Msgs(1).AsInfo(), "Runtime Error: other");
}

}  // namespace
}  // namespace kv
