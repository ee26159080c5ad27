// Where messages point: a compile message at the token the rule last tested unless the rule
// names another place, a run-time error at the node that failed (inside a called routine: the
// innermost call).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "script/compiler.h"
#include "script/program.h"

namespace kv {
namespace {

struct TCase {
  const char* Script;
  const char* Message;  // the first message's bare text
  int Line, Col;
};

const TCase kCases[] = {
    // A typed constant refusing its value: at the token after the value, the last one tested.
    {"const C: Integer = 'abc';", "Incompatible types: Cannot assign \"String\" to \"Integer\"", 1, 25},
    // A missing include file: at the file name's literal, not at the closing brace.
    {"var x: Integer;\n{$I 'missing.pas'}", "Couldn't find file \"missing.pas\" on input paths", 2, 5},
    // There is no IN operator: the condition ends before it and THEN is missing there.
    {"var x: Integer;\nif x in [1, 2] then PrintLn(1);", "Then expected", 2, 6},
    {"var x: Integer;\nwhile x in [1] do x := 1;", "DO expected", 2, 9},
    // An ELSE after the ";" that ended the IF: no rule takes it, so it starts a statement as a name.
    {"var x: Integer;\nif x = 1 then PrintLn(1);\nelse PrintLn(2);", "Unknown name \"else\"", 3, 1},
    // A condition of the wrong type, with THEN present: at the condition.
    {"var x: Integer;\nif x then PrintLn(1);", "Boolean expected", 2, 4},
    {"x := 1", "Unknown name \"x\"", 1, 1},
    {"var x: Integer;\nx := ;", "Expression expected", 2, 6},
    // Run time: the data-size limit reached inside recursion, at the innermost call.
    {"procedure R(n: Integer);\nvar a: array [0..100000] of Integer;\nbegin\n  a[0] := n;\n  R(n + 1);\nend;\nR(0);",
     "Maximal data size exceeded (16777216 Variants)", 5, 3},
    // A failure inside a routine: at the innermost statement it left, also when the optimiser
    // reduced the routine's body to that one statement.
    {"procedure R(n: Integer);\nbegin\n  PrintLn(1 div n);\nend;\nR(0);", "Division by zero", 3, 3},
    {"var a: array [0..1] of Integer;\nvar i: Integer = 2;\na[i] := 1;", "Upper bound exceeded!", 3, 3},
    // Each index of a multi-dimensional element at its own place; the last index is checked first.
    {"var g: array [0..1, 5..7] of Integer;\nvar i: Integer = 2;\nPrintLn(g[i, 5]);", "Upper bound exceeded!", 3, 11},
    {"var g: array [0..1, 5..7] of Integer;\nvar i: Integer = 4;\nPrintLn(g[1, i]);", "Lower bound exceeded!", 3, 14},
    {"var g: array [0..1, 5..7] of Integer;\nvar i: Integer = 9;\ng[i][i] := 1;", "Upper bound exceeded!", 3, 6},
    {"procedure P(k: Integer);\nvar m: array [1..2, 1..2] of Boolean;\nbegin\n  m[k, 1] := True;\nend;\nP(0);",
     "Lower bound exceeded!", 4, 5},
    // A dynamic array element checked against the array the variable holds now.
    {"var a: array of Integer;\nvar i: Integer = 1;\na := [5, 6];\nPrintLn(a[i]);\na := [5];\nPrintLn(a[i]);",
     "Upper bound exceeded!", 6, 11},
    {"var a: array of Integer;\nvar i: Integer = -1;\na := [5, 6];\nPrintLn(a[i]);", "Lower bound exceeded!", 4, 11},
};

TEST(MessagePositions, EachMessageAtItsPlace) {
  for (unsigned options : {0u, unsigned(coOptimize)}) {
    for (const TCase& c : kCases) {
      TConfiguration config;
      config.CompilerOptions = options;
      auto p = TScrCompiler().Compile(c.Script, config);
      if (p->ProgramState() == psReadyToRun) p->Execute();
      ASSERT_GE(p->Msgs.Count(), 1) << c.Script;
      const auto& m = p->Msgs.Msgs(0);
      EXPECT_EQ(m.Text, c.Message) << c.Script;
      EXPECT_EQ(m.Pos.Line, c.Line) << c.Script;
      EXPECT_EQ(m.Pos.Col, c.Col) << c.Script;
    }
  }
}

}  // namespace
}  // namespace kv
