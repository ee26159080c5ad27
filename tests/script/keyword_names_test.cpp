// Keywords used as names: where a rule asks only for a name a keyword is one; where a rule tests
// the keyword first, the keyword wins. Every keyword of the tokenizer in every position, with and
// without the optimiser.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "platform/text_utils.h"
#include "script/compiler.h"
#include "script/program.h"

namespace kv {
namespace {

// The output of a clean run (line ends dropped), or "error" when compiling or running failed.
std::string Outcome(const std::string& script, unsigned options) {
  TConfiguration config;
  config.CompilerOptions = options;
  auto p = TScrCompiler().Compile(script, config);
  if (p->ProgramState() != psReadyToRun) return "error";
  p->Execute();
  if (p->Msgs.HasErrors) return "error";
  std::string out;
  for (char c : p->Result()->Text)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

// The keyword kinds, named by their word, straight from the tokenizer's table.
std::vector<std::string> Keywords() {
  std::vector<std::string> words;
  for (int k = ttNone; k <= ttFASTCALL; ++k) {
    std::string name = TokenTypeName(static_cast<TTokenType>(k));
    if (std::isupper(static_cast<unsigned char>(name[0])) && TTokenizer::KeywordKind(name) == k) words.push_back(name);
  }
  return words;
}

// Positions: a declaration, the start of a statement, a factor, an argument, after a dot, a
// parameter name. The script prints what it read, so a keyword taking over shows as a wrong value.
struct TPosition {
  const char* Key;
  const char* Script;  // K stands for the keyword
  const char* Output;
};
const TPosition kPositions[] = {
    {"decl", "var K: Integer; PrintLn('ok')", "ok"},
    {"stmt", "var K: Integer; K := 2; PrintLn('ok')", "ok"},
    {"factor", "var K: Integer = 3; var x: Integer; x := K * 2; PrintLn(x)", "6"},
    {"arg", "var K: Integer = 3; PrintLn(K)", "3"},
    {"dot", "type TRec = record K: Integer; end; var v: TRec; v.K := 5; PrintLn(v.K)", "5"},
    {"param", "procedure P(K: Integer); begin PrintLn(K) end; P(7)", "7"},
};

// Where the keyword wins, by group; every other position reads it as a name.
struct TGroup {
  std::vector<std::string> Words;
  std::vector<std::string> KeywordWins;  // position keys
};
const std::vector<TGroup> kGroups = {
    // Start an instruction or a declaration; a factor does not test them.
    {{"IF", "CASE", "FOR", "WHILE", "REPEAT", "TRY", "RAISE", "BREAK", "CONTINUE", "EXIT", "BEGIN", "USES", "TYPE",
      "PROCEDURE", "FUNCTION", "CONSTRUCTOR", "DESTRUCTOR", "CLASS"},
     {"stmt"}},
    // Also mark a by-reference parameter.
    {{"VAR", "CONST"}, {"stmt", "param"}},
    // Start a factor.
    {{"NOT", "NIL", "TRUE", "FALSE"}, {"factor", "arg", "param"}},
    {{"INHERITED"}, {"stmt", "factor", "arg", "param"}},
    // End or continue the construct around: never a name where a statement or factor starts.
    {{"THEN", "DO", "OF", "TO", "DOWNTO", "AND", "OR", "XOR", "DIV", "MOD", "IS", "AS", "UNTIL", "EXCEPT", "FINALLY"},
     {"stmt", "factor", "arg", "param"}},
    // Taken by IF, CASE and TRY where they test for it; a statement starting with it is a name.
    {{"ELSE"}, {"factor", "arg", "param"}},
    // END also ends the record that would hold the field.
    {{"END"}, {"stmt", "factor", "arg", "dot", "param"}},
    // Only ever tested inside other rules: names everywhere here.
    {{"ARRAY", "RECORD", "ON", "READ", "WRITE", "PROPERTY", "INDEX", "OBJECT", "VIRTUAL", "OVERRIDE", "REINTRODUCE",
      "ABSTRACT", "EXTERNAL", "FORWARD", "IN", "DEFAULT", "PRIVATE", "PROTECTED", "PUBLIC", "PUBLISHED", "REGISTER",
      "PASCAL", "CDECL", "STDCALL", "FASTCALL"},
     {}},
};

std::string Replace(std::string text, const std::string& word) {
  for (size_t at; (at = text.find('K')) != std::string::npos;) text.replace(at, 1, word);
  return text;
}

TEST(KeywordNames, EveryKeywordInEveryPosition) {
  std::map<std::string, const TGroup*> groupOf;
  for (auto& g : kGroups)
    for (auto& w : g.Words) groupOf[w] = &g;
  for (const std::string& word : Keywords()) {
    ASSERT_TRUE(groupOf.count(word)) << word << " is in no group of this table";
    const TGroup& group = *groupOf[word];
    for (const TPosition& pos : kPositions) {
      bool wins = false;
      for (auto& key : group.KeywordWins) wins = wins || key == pos.Key;
      // Lower case, as scripts write them: keywords are recognised in any case.
      std::string script = Replace(pos.Script, LowerCase(word));
      for (unsigned options : {0u, unsigned(coOptimize)}) {
        std::string got = Outcome(script, options);
        if (wins) EXPECT_NE(got, pos.Output) << word << " at " << pos.Key << ": " << script;
        else EXPECT_EQ(got, pos.Output) << word << " at " << pos.Key << ": " << script;
      }
    }
  }
  EXPECT_EQ(Keywords().size(), groupOf.size());
}

// The names game scripts use most, in the places the engine used to refuse them.
TEST(KeywordNames, CommonNamesInMethodsAndClasses) {
  const char* script = R"(
type TItem = class
  index: Integer;
  default: String;
  procedure write(read: Integer);
end;
procedure TItem.write(read: Integer);
begin
  index := read;
  PrintLn(index);
end;
var item: TItem = TItem.Create;
item.write(4);
item.default := 'd';
PrintLn(item.index + 1);
PrintLn(item.default);
var on: Boolean = True;
if on then PrintLn('on');
)";
  for (unsigned options : {0u, unsigned(coOptimize)}) EXPECT_EQ(Outcome(script, options), "45don");
}

TEST(KeywordNames, AKeywordTestedFirstStaysAnError) {
  EXPECT_EQ(Outcome("var x: Integer; if := 2", coOptimize), "error");
  // An empty statement before END, ELSE and UNTIL: the keyword closes the construct.
  EXPECT_EQ(Outcome("var b: Boolean = True; if b then else PrintLn('x'); begin end; repeat until True; "
                    "PrintLn('ok')",
                    coOptimize),
            "ok");
}

}  // namespace
}  // namespace kv
