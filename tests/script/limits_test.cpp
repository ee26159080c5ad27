// Hostile and careless scripts end in a clear error, never a crash, a hang or unbounded memory:
// data sizes, nesting depth, name tables, included source and where includes may lead.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "script/compiler.h"
#include "script/expr_data.h"
#include "script/expr_ops.h"
#include "script/program.h"
#include "support/run_on_small_stack.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// The first message of compiling (and, when it compiled, running) `script`, or "" for none.
std::string FirstMessage(const std::string& script, TConfiguration& config) {
  auto p = TScrCompiler().Compile(script, config);
  if (p->ProgramState() == psReadyToRun) p->Execute();
  return p->Msgs.Count() ? p->Msgs.Msgs(0).Text : "";
}
std::string FirstMessage(const std::string& script) {
  TConfiguration config;
  config.CompilerOptions = coOptimize;
  return FirstMessage(script, config);
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(ScriptLimits, DataSizesAddUpInSixtyFourBits) {
  // Each array alone is allowed; together they pass 2^31 slots, which a 32-bit sum wrapped.
  const char* big = "array [0..1073741822] of Integer";
  const std::string cases[] = {
      "var a: " + std::string(big) + "; var b: " + big + "; var c: " + big + "; var d: " + big + "; a[5] := 1;",
      "var a, b, c: " + std::string(big) + ";",
      "procedure P; var a, b, c: " + std::string(big) + "; begin end; P;",
      "type R = record a: " + std::string(big) + "; b: " + big + "; c: " + big + "; end;",
      "type C = class a: " + std::string(big) + "; b: " + big + "; c: " + big + "; end;",
  };
  for (const std::string& script : cases) EXPECT_EQ(FirstMessage(script), "Maximal data size exceeded") << script;
}

TEST(ScriptLimits, EveryRecursiveRuleCountsTowardsOneDepth) {
  const int deep = 20000;  // far past the limit, far short of what a native stack survives only in release
  struct TCase {
    const char* Name;
    std::string Script;
  } cases[] = {
      {"length", "var s: String; PrintLn(" + Repeat("Length(", deep) + "s" + Repeat(")", deep) + ")"},
      {"low/high", "var a: array [0..1] of Integer; PrintLn(" + Repeat("Low(High(", deep / 2) + "a" +
                       Repeat("))", deep / 2) + ")"},
      {"sizeof", "PrintLn(" + Repeat("SizeOf(", deep) + "1" + Repeat(")", deep) + ")"},
      {"array of", "var a: " + Repeat("array of ", deep) + "Integer;"},
      {"static array", "var a: " + Repeat("array [0..1] of ", deep) + "Integer;"},
      {"record", "var r: " + Repeat("record a: ", deep) + "Integer" + Repeat("; end", deep) + ";"},
      {"routine type", "type T = " + Repeat("procedure(p: ", deep) + "Integer" + Repeat(")", deep) + ";"},
      {"parentheses", "PrintLn(" + Repeat("(", deep) + "1" + Repeat(")", deep) + ")"},
  };
  for (auto& c : cases) EXPECT_EQ(FirstMessage(c.Script), "Source nested too deeply") << c.Name;
}

TEST(ScriptLimits, ManyDeclarationsCompileAndTheNewestNameWins) {
  std::string script;
  for (int i = 0; i < 100000; ++i) script += "var v" + std::to_string(i) + ": Integer;\n";
  script += "V99999 := 5; PrintLn(v99999); var x: Integer = 1; begin var X: Integer = 2; PrintLn(x); end; PrintLn(x);";
  TConfiguration config;
  auto p = TScrCompiler().Compile(script, config);
  ASSERT_EQ(p->ProgramState(), psReadyToRun) << (p->Msgs.Count() ? p->Msgs.Msgs(0).AsInfo() : "");
  p->Execute();
  EXPECT_EQ(p->Result()->Text, "5\r\n2\r\n1\r\n");
}

// What a long source may drive: chains of suffixes and operators, deep class hierarchies and long
// else-if chains either run or end in a message at their place, never in a native stack overflow.
// Each is compiled, run and freed on a small stack, where a recursion per link would overflow in
// any build. Real nesting recurses up to the nesting limit, a bound the source cannot raise: those
// cases get a stack that holds that much under the sanitizers' larger frames, still far too
// small for a recursion per link of a chain.
TEST(ScriptLimits, HostileSourcesEndInAMessageOrARunOnASmallStack) {
  const int chain = 100000;
  // A routine declared in a routine is the deepest level of the parser: about 13 KB a level in the
  // sanitized build, 256 levels deep at most.
  const size_t kNestingStackBytes = 4 * 1024 * 1024;
  const std::string selfClass =
      "type TC = class F: TC; function N: TC; function M(i: Integer): TC; property P: TC read N; end;\n"
      "function TC.N: TC; begin Result := Self; end;\n"
      "function TC.M(i: Integer): TC; begin Result := Self; end;\n"
      "var o: TC; o := TC.Create; o.F := o;\n";
  std::string hierarchy = "type C0 = class function Hello: Integer; end;\n";
  for (int i = 1; i < 150000; ++i) hierarchy += "type C" + std::to_string(i) + " = class(C" + std::to_string(i - 1) + ") end;\n";
  hierarchy += "function C0.Hello: Integer; begin Result := 42; end;\nPrintLn(C149999.Create.Hello);";
  std::string elseIfs = "var i: Integer = 9998;\nif i = 0 then PrintLn(0)";
  for (int i = 1; i < 10000; ++i) elseIfs += "\nelse if i = " + std::to_string(i) + " then PrintLn(" + std::to_string(i) + ")";
  elseIfs += "\nelse PrintLn('none');";
  std::string foldedElseIfs = "if False then PrintLn(0)";
  for (int i = 1; i < 10000; ++i) foldedElseIfs += " else if " + std::string(i == 7777 ? "True" : "False") + " then PrintLn(" + std::to_string(i) + ")";
  // Calls whose arguments are deep trees, nested: each level adds a whole argument's height.
  std::string deepArguments = "x";
  for (int level = 0; level < 80; ++level) deepArguments = "F(" + deepArguments + Repeat("+x", 1500) + ")";
  struct TCase {
    const char* Name;
    std::string Script;
    std::string Expected;  // the output of a run, or the first message of a refused source
    bool Nested = false;   // real nesting, up to the nesting limit
  } cases[] = {
      {"call chain", selfClass + "PrintLn(o" + Repeat(".N", chain) + " = o);", "Source nested too deeply"},
      {"call chain with arguments", selfClass + "o" + Repeat(".M(1)", chain) + ";", "Source nested too deeply"},
      {"property chain", selfClass + "PrintLn(o" + Repeat(".P", chain) + " = o);", "Source nested too deeply"},
      {"field chain", selfClass + "PrintLn(o" + Repeat(".F", chain) + " = o);", "Source nested too deeply"},
      {"string index chain", "var s: String = 'x'; PrintLn(s" + Repeat("[1]", chain) + ");", "Source nested too deeply"},
      {"string index chain assigned", "var s: String = 'x'; s" + Repeat("[1]", chain) + " := 'y';", "Source nested too deeply"},
      {"operator chain", "var a: Integer; PrintLn(a" + Repeat("+a", chain) + ");", "Source nested too deeply"},
      {"unary chain", "PrintLn(" + Repeat("-", chain) + "1);", "Source nested too deeply"},
      {"nested calls of deep arguments", "function F(i: Integer): Integer; begin Result := i; end; var x: Integer = 1; PrintLn(" + deepArguments + ");", "Source nested too deeply", true},
      {"parentheses", "PrintLn(" + Repeat("(", chain) + "1" + Repeat(")", chain) + ");", "Source nested too deeply", true},
      {"nested blocks", Repeat("begin ", chain) + Repeat("end; ", chain), "Source nested too deeply", true},
      {"nested routines", Repeat("procedure P; begin ", chain) + Repeat("end; ", chain), "Source nested too deeply", true},
      {"nested ifs", Repeat("if True then ", chain) + "PrintLn(1);", "Source nested too deeply", true},
      {"class hierarchy", hierarchy, "42\r\n"},
      {"else-if chain", elseIfs, "9998\r\n"},
      {"else-if chain folded", foldedElseIfs, "7777\r\n"},
      {"statements", Repeat("PrintLn(1);", chain / 10) + "PrintLn(2);", Repeat("1\r\n", chain / 10) + "2\r\n"},
  };
  for (const auto& c : cases)
    for (bool optimize : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (optimize ? " optimized" : ""));
      test::RunOnSmallStack([&] {
        TConfiguration config;
        config.CompilerOptions = optimize ? unsigned(coOptimize) : 0u;
        auto p = TScrCompiler().Compile(c.Script, config);
        if (p->ProgramState() == psReadyToRun) p->Execute();
        if (p->Msgs.Count() == 0) {
          EXPECT_EQ(p->Result()->Text, c.Expected);
          return;
        }
        const TScrMsg& first = p->Msgs.Msgs(0);
        EXPECT_EQ(first.Text, c.Expected);
        EXPECT_GT(first.Pos.Line, 0);
        EXPECT_GT(first.Pos.Col, 0);
        p.reset();  // freed on the small stack too
      }, c.Nested ? kNestingStackBytes : test::kSmallStackBytes);
    }
}

// Freeing takes no native stack per level, whatever built the tree: a tree far higher than the
// compiler lets through is freed on a small stack in every build.
TEST(ScriptLimits, TreesOfAnyHeightAreFreedOnASmallStack) {
  test::RunOnSmallStack([] {
    TExprPtr tree = std::make_unique<TConstExpr>(NullPos, nullptr, TVariant(1));
    for (int level = 0; level < 1000000; ++level) tree = std::make_unique<TNegExpr>(NullPos, nullptr, std::move(tree));
    tree.reset();
  });
}

// Strings grow only to the length limit: every way of growing one ends in an error a handler
// catches, before the memory is taken, never in an allocation failure.
TEST(ScriptLimits, StringsGrowOnlyToTheLengthLimit) {
  struct TLimit {
    TLimit() { SetMaxStringLength(1 << 20); }
    ~TLimit() { SetMaxStringLength(kDefaultMaxStringLength); }
  } limit;
  const std::string catchIt =
      " except on E: EHostException do PrintLn(E.ExceptionClass + ': ' + E.Message) end; PrintLn(Length(s));";
  const struct {
    const char* what;
    std::string script;
  } cases[] = {
      {"doubling", "var s: String; var i: Integer; s := 'x'; try for i := 1 to 40 do s := s + s;" + catchIt},
      {"appending in place", "var s: String; s := 'x'; try while True do s := s + 'abcdefgh';" + catchIt},
      {"a joined copy", "var s, t: String; s := 'x'; try while True do begin t := s + s; s := t end;" + catchIt},
      {"through a variant", "var s: String; var v: Variant; v := 'x'; try while True do begin v := v + v; s := v end;" + catchIt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TConfiguration config;
    config.CompilerOptions = coOptimize;
    auto p = TScrCompiler().Compile(c.script, config);
    ASSERT_EQ(p->ProgramState(), psReadyToRun) << p->Msgs.AllText();
    p->Execute();
    EXPECT_EQ(p->Msgs.Count(), 0) << p->Msgs.AllText();
    const std::string& out = p->Result()->Text;
    EXPECT_EQ(out.rfind("EOutOfMemory: String of ", 0), 0u) << out;
    EXPECT_NE(out.find(" characters exceeds the limit of 1048576\r\n"), std::string::npos) << out;
    // The string keeps its last length within the limit.
    int kept = std::stoi(out.substr(out.find("\r\n") + 2));
    EXPECT_GT(kept, 1 << 18);
    EXPECT_LE(kept, 1 << 20);
  }
  // Output counts too, and an uncaught failure ends the run with the message at its statement.
  TConfiguration config;
  auto p = TScrCompiler().Compile(
      "var s: String; var i: Integer; for i := 1 to 1000 do s := s + 'x'; while True do Print(s);", config);
  p->Execute();
  ASSERT_EQ(p->Msgs.Count(), 1);
  const size_t printed = (1 << 20) / 1000 * 1000;
  EXPECT_EQ(p->Msgs.Msgs(0).Text, "String of " + std::to_string(printed + 1000) + " characters exceeds the limit of 1048576");
  EXPECT_EQ(p->Result()->Text.size(), printed);
}

TEST(ScriptLimits, NoStringIsMadePastTheIntegerRange) {
  EXPECT_EQ(MaxStringLength(), 256 * 1024 * 1024);
  SetMaxStringLength(INT32_MAX);
  const char text[] = "x";
  // A view that claims more than the range: refused before a byte of it is read.
  std::string_view huge(text, size_t(INT32_MAX) + 1);
  EXPECT_THROW(TVariant{huge}, EOutOfMemory);
  TVariant s(text);
  EXPECT_THROW(s.AppendString(huge), EOutOfMemory);
  EXPECT_EQ(s.RawStr(), "x");
  SetMaxStringLength(kDefaultMaxStringLength);
}

TEST(ScriptLimits, EchoedNamesAndNumbersAreCut) {
  const std::string name(100000, 'a'), number(100000, '9');
  const std::string shown = std::string(64, 'a') + "...";
  EXPECT_EQ(FirstMessage(name + " := 1"), "Unknown name \"" + shown + "\"");
  EXPECT_EQ(FirstMessage("PrintLn(" + number + ")"), "Invalid integer constant \"" + std::string(64, '9') + "...\"");
  EXPECT_EQ(CutEchoes("\";\" expected."), "\";\" expected.");
}

class ScriptIncludes : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("kv_includes_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "scripts");
    config_.SetScriptPaths({(root_ / "scripts").string()});
  }
  void TearDown() override { fs::remove_all(root_); }
  void Write(const fs::path& path, const std::string& text) { std::ofstream(root_ / path) << text; }
  fs::path root_;
  TConfiguration config_;
};

TEST_F(ScriptIncludes, ALinkOutOfTheSearchPathIsRefusedWithoutShowingTheFile) {
  Write("secret.pas", "PrintLn('the secret');");
  fs::create_symlink(root_ / "secret.pas", root_ / "scripts" / "link.pas");
  Write("scripts/inside.pas", "PrintLn('inside');");
  fs::create_symlink(root_ / "scripts" / "inside.pas", root_ / "scripts" / "alias.pas");
  EXPECT_EQ(FirstMessage("{$I 'link.pas'}", config_), "Couldn't find file \"link.pas\" on input paths");
  // A link that stays inside is an ordinary file.
  auto p = TScrCompiler().Compile("{$I 'alias.pas'}", config_);
  p->Execute();
  EXPECT_EQ(p->Result()->Text, "inside\r\n");
}

TEST_F(ScriptIncludes, TheTotalOfIncludedSourceIsBounded) {
  // Each level includes the next four times: 4^10 files of text without the bound.
  for (int level = 0; level < 10; ++level)
    Write("scripts/l" + std::to_string(level) + ".pas",
          Repeat("{$I 'l" + std::to_string(level + 1) + ".pas'}\n", 4));
  Write("scripts/l10.pas", "// leaf\n");
  config_.MaxIncludedSource = 100000;
  EXPECT_EQ(FirstMessage("{$I 'l0.pas'}", config_), "Include files exceed 100000 bytes in total");
}

TEST_F(ScriptIncludes, AFanOutOfTinyIncludesIsBoundedByItsReads) {
  // 200 x 200 x 200 reads of one-character files without the bound; each read counts 1 KB.
  int reads = 0;
  config_.OnInclude = [&](const std::string& name, std::string& text) {
    ++reads;
    text = name == "a" ? Repeat("{$I 'b'}\n", 200) : name == "b" ? Repeat("{$I 'c'}\n", 200) : " ";
  };
  EXPECT_EQ(FirstMessage(Repeat("{$I 'a'}\n", 200), config_), "Include files exceed 16777216 bytes in total");
  EXPECT_LE(reads, 16 * 1024 + 1);
}

}  // namespace
}  // namespace kv
