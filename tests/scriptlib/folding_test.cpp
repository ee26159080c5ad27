// Built-ins folded when programs are simplified: constants from folded calls, conversion failures
// on constants as compiler errors only with the optimiser, unfolded functions left as calls, and
// fast paths computing what the calls compute.
#include <gtest/gtest.h>

#include "script/debugger.h"
#include "script/expr_calls.h"
#include "script_fixture.h"
#include "scriptlib/global_vars.h"

namespace kv {
namespace {
using testing::RunWithLibraries;

TEST(Folding, ConstantsFromFoldedBuiltins) {
  for (bool optimize : {false, true}) {
    EXPECT_EQ(RunWithLibraries(R"(
      const A = UpperCase('abc');
      const L = Length(A) + 1;
      const D = StrToDate('2000-01-01');
      const S = Sqrt(16);
      Print(A + IntToStr(L) + FloatToStr(D) + FloatToStr(S));
    )", optimize), "ABC436526" "4") << optimize;
    EXPECT_EQ(RunWithLibraries("var x: String = 'a'; const A = UpperCase(x);", optimize).rfind("|Constant expression expected", 0), 0u);
    EXPECT_EQ(RunWithLibraries("const C = Copy('abc', 1, 1);", optimize).rfind("|Constant expression expected", 0), 0u);
  }
}

TEST(Folding, FailingConstantConversionIsACompileErrorOnlyWithTheOptimiser) {
  const char* script = "Print('before'); var i: Integer = StrToInt('12x');";
  EXPECT_EQ(RunWithLibraries(script, false), "before|'12x' is not a valid integer value");
  EXPECT_EQ(RunWithLibraries(script, true), "|'12x' is not a valid integer value|Script compiled with errors. Can't execute!");
  // Not a folded function: the failure stays at run time.
  EXPECT_EQ(RunWithLibraries("Print('before'); var i: Integer = StrToIntDef('12x', 3) + Trunc(StrToFloat('1.5'));", true), "before");
}

TEST(Folding, FastPathsComputeWhatCallsCompute) {
  const char* script = R"(
    var s: String = 'ab'; var f: Float = 2.25; var n: Integer = 7;
    Print(UpperCase(s) + IntToStr(Length(s)) + FloatToStr(Sqrt(f)) + IntToStr(n) + ExtractFileExt(s + '.txt') + ',');
    WriteGlobalVar('k', n); Print(VarToStr(ReadGlobalVar('k')) + ',');
    try StrToInt(s); except on E: Exception do Print(E.Message); end;
  )";
  EXPECT_EQ(RunWithLibraries(script, true), RunWithLibraries(script, false));
  EXPECT_EQ(RunWithLibraries(script, true), "AB21.57.txt,7,'ab' is not a valid integer value");
}

// The built-ins with no or two operands whose calls the optimiser replaces: with it no routine is
// entered for them (the debugger sees no call), every statement still reaches the debugger, and the
// two operands are evaluated right first; the values are those of the calls.
TEST(Folding, FastPathsOfNoAndTwoOperandsRunWithoutACall) {
  RegisterScriptLibraries();
  const char* script = R"(var t: Float; var s: String = ''; var d: String;
function Mark(x: String): String; begin s := s + x; Result := x; end;
t := Pi + Now - Date - Time;
Randomize;
d := GetCurrentDir;
WriteGlobalVar(Mark('k'), Mark('v'));
PrintLn(s + ReadGlobalVarDef(Mark('k'), Mark('d')) + ReadGlobalVarDef('none', 'default'));
if (t > 3.1415) and (t < 3.1417) and (d <> '') then PrintLn(s);)";
  for (bool optimize : {false, true}) {
    lib::CleanupGlobalVars();
    TConfiguration config;
    if (optimize) config.CompilerOptions |= coOptimize;
    auto prog = TScrCompiler().Compile(script, config);
    std::string entered;
    std::vector<int> lines;
    TScrSimpleDebugger debugger;
    debugger.OnEnterFunc = [&](TProgram&, const TExpr& call) {
      entered += static_cast<const TScriptCallExpr&>(call).FuncSym->Name + " ";
    };
    debugger.OnDebug = [&](TProgram&, const TExpr& statement) { lines.push_back(statement.Pos.Line); };
    prog->AttachDebugger(&debugger);
    prog->Execute();
    ASSERT_EQ(prog->Msgs.Count(), 0) << prog->Msgs.Msgs(0).Text;
    if (optimize) {
      EXPECT_EQ(entered, "Mark Mark Mark Mark PrintLn PrintLn ");
      EXPECT_EQ(prog->Result()->Text, "vkvdefault\r\nvkdk\r\n");
    } else {
      EXPECT_EQ(entered, "Pi Now Date Time Randomize GetCurrentDir Mark Mark WriteGlobalVar Mark Mark ReadGlobalVarDef "
                         "ReadGlobalVarDef PrintLn PrintLn ");
      EXPECT_EQ(prog->Result()->Text, "kvvdefault\r\nkvkd\r\n");
    }
    for (int line : {3, 4, 5, 6}) EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  }
}

TEST(Folding, IncAsAStatementIncrementsInPlaceAndAsAValueStaysACall) {
  // Globals, locals, array elements and fields; the result of Inc is never set (0 as a value).
  const char* script = R"(
    type TBox = record N: Integer; end;
    var g: Integer = 1; var a: array[0..1] of Integer; var b: TBox;
    procedure Local; var l: Integer; begin l := 5; Inc(l, 2); Print(IntToStr(l) + ','); end;
    Inc(g, 2); Inc(a[1], 3); Inc(b.N, 4); Local;
    Print(IntToStr(g) + ',' + IntToStr(a[1]) + ',' + IntToStr(b.N) + ',' + IntToStr(Inc(g, 10)) + ',' + IntToStr(g));
  )";
  for (bool optimize : {false, true}) EXPECT_EQ(RunWithLibraries(script, optimize), "7,3,3,4,0,13") << optimize;
  EXPECT_EQ(RunWithLibraries("var i: Integer; Inc(i);", true), "|More arguments expected!|Script compiled with errors. Can't execute!");
}

}  // namespace
}  // namespace kv
