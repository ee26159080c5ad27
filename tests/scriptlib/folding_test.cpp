// Built-ins folded when programs are simplified: constants from folded calls, conversion failures
// on constants as compiler errors only with the optimiser, unfolded functions left as calls, and
// fast paths computing what the calls compute.
#include <gtest/gtest.h>

#include "script_fixture.h"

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

}  // namespace
}  // namespace kv
