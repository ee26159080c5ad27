// Compiling and running in-process: output text, run states, repeated runs, stop requests and
// objects that outlive their program.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "script/classes.h"
#include "script/compiler.h"
#include "script/debugger.h"
#include "script/program.h"
#include "script/strings_unit.h"

namespace kv {
namespace {

std::unique_ptr<TProgram> CompileEngine(const std::string& text, unsigned options = coOptimize) {
  static TConfiguration config;
  config.CompilerOptions = options;
  return TScrCompiler().Compile(text, config);
}

TEST(Engine, PrintAndPrintLnWriteTheRunsResultText) {
  auto p = CompileEngine("Print(1); PrintLn('a'); PrintLn(2.5)");
  ASSERT_EQ(p->ProgramState(), psReadyToRun);
  p->Execute();
  EXPECT_EQ(p->Result()->Text, "1a\r\n2.5\r\n");
  EXPECT_EQ(p->Msgs.Count(), 0);
}

TEST(Engine, EveryRunStartsAfreshWithItsDefaults) {
  // Each script changes every variable it declares: the second run must print what the first did.
  const std::pair<const char*, const char*> cases[] = {
      {"var i: Integer; var s: String; i := i + 1; s := s + 'x'; Print(i); Print(s)", "1x"},
      {"type TP = record X: Integer; S: String; end; var p: TP; var a: array [1..3] of Integer; var b: Boolean;"
       "var f: Float; var d: array of Integer; p.X := p.X + 1; p.S := p.S + 'y'; a[2] := a[2] + 5; b := not b;"
       "f := f + 0.5; Print(p.X); Print(p.S); Print(a[2]); Print(b); Print(f); Print(Length(d)); d := [1, 2]",
       "1y5True0.50"},
      // A routine's locals start from their defaults at every call, also in a recursion.
      {"function F(n: Integer): Integer; var k: Integer; var t: String;"
       "begin k := k + n; t := t + 'z'; if n > 0 then Result := k + F(n - 1) else Result := Length(t); end;"
       "Print(F(3))", "7"},
      {"type TNode = class Next: TNode; end; var n: TNode; var k: Integer;"
       "if n = nil then Print('nil'); n := TNode.Create; n.Next := n; k := k + 1; Print(k)", "nil1"},
  };
  for (auto [script, expected] : cases) {
    auto p = CompileEngine(script);
    for (int run = 1; run <= 2; ++run) {
      p->Execute();
      EXPECT_EQ(p->Result()->Text, expected) << script << " (run " << run << ")";
      EXPECT_EQ(p->Msgs.Count(), 0) << script;
      EXPECT_EQ(p->ProgramState(), psReadyToRun);
    }
  }
}

// The result of a run is its own: a later run starts with an empty one, made by the result type
// the program has then.
TEST(Engine, EachRunHasAFreshResultOfTheProgramsResultType) {
  auto p = CompileEngine("Print('run')");
  p->Execute();
  p->Execute();
  EXPECT_EQ(p->Result()->Text, "run");

  TScrStringResultType type;
  int added = 0;
  type.OnAddString = [&](TScrStringResult&, const std::string&) { ++added; };
  TScrResultType* plain = p->ResultType;
  p->ResultType = &type;
  p->Execute();
  EXPECT_NE(dynamic_cast<TScrStringResult*>(p->Result()), nullptr);
  p->Execute();
  EXPECT_EQ(p->Result()->Text, "run");
  EXPECT_EQ(added, 2);

  p->ResultType = plain;
  p->Execute();
  EXPECT_EQ(dynamic_cast<TScrStringResult*>(p->Result()), nullptr);
  EXPECT_EQ(p->Result()->Text, "run");
}

TEST(Engine, AStoppedCompilationCannotRun) {
  auto p = CompileEngine("x := ");
  EXPECT_EQ(p->ProgramState(), psNotReady);
  p->Execute();
  ASSERT_EQ(p->Msgs.Count(), 2);
  EXPECT_EQ(p->Msgs.Msgs(1).AsInfo(), "Error: Script compiled with errors. Can't execute!");
  EXPECT_EQ(p->ProgramState(), psNotReady);
}

TEST(Engine, StopOutsideARunDoesNothingAndATimedOutProgramRunsAgain) {
  auto p = CompileEngine("var i: Integer; while True do i := i + 1");
  p->Stop();
  EXPECT_EQ(p->ProgramState(), psReadyToRun);
  for (int run = 0; run < 2; ++run) {
    p->Execute(1);
    ASSERT_EQ(p->Msgs.Count(), 1);
    EXPECT_EQ(p->Msgs.Msgs(0).AsInfo(), "Runtime Error: Script was stopped. [line: 1, column: 17]");
    EXPECT_EQ(p->ProgramState(), psReadyToRun);
  }
}

TEST(Engine, StopFromAnotherThread) {
  auto p = CompileEngine("var i: Integer; repeat i := i + 1 until False", 0);
  std::thread stopper([&] {
    while (p->ProgramState() != psRunning) std::this_thread::yield();
    p->Stop();
  });
  p->Execute();
  stopper.join();
  ASSERT_EQ(p->Msgs.Count(), 1);
  EXPECT_EQ(p->Msgs.Msgs(0).Text, "Script was stopped.");
}

// Destructors that never end, at every place one runs: the time-out ends each with the run's
// stop, a destructor never runs after the stop, and the program runs again afterwards.
TEST(Engine, TheTimeOutStopsDestructorsAtEveryPlaceTheyRun) {
  const std::string cls =
      "type TLoop = class Next: TLoop; destructor Destroy; override; end;\n"
      "destructor TLoop.Destroy; var i: Integer; begin PrintLn('destroy'); while True do i := i + 1 end;\n";
  struct TCase {
    const char* what;
    std::string body;
    const char* output;
  } cases[] = {
      {"a global freed at the end", "var g: TLoop; g := TLoop.Create;", "destroy\r\n"},
      {"a cycle collected at the end", "var g: TLoop; g := TLoop.Create; g.Next := g; g := nil;", "destroy\r\n"},
      {"an object released during the run", "var g: TLoop; g := TLoop.Create; g := nil; PrintLn('after');",
       "destroy\r\n"},
      {"after the main body timed out", "var g: TLoop; var i: Integer; g := TLoop.Create; while True do i := i + 1;", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = CompileEngine(cls + c.body);
    ASSERT_EQ(p->ProgramState(), psReadyToRun) << p->Msgs.AllText();
    for (int run = 0; run < 2; ++run) {
      p->Execute(1);
      EXPECT_EQ(p->Result()->Text, c.output);
      ASSERT_EQ(p->Msgs.Count(), 1) << p->Msgs.AllText();
      EXPECT_EQ(p->Msgs.Msgs(0).Text, "Script was stopped.");
      EXPECT_EQ(p->ProgramState(), psReadyToRun);
      EXPECT_EQ(p->LiveObjectCount(), 0);
    }
  }
}

TEST(Engine, StopFromAnotherThreadEndsADestructorAtTheRunsEnd) {
  auto p = CompileEngine(
      "type TLoop = class destructor Destroy; override; end;\n"
      "destructor TLoop.Destroy; begin PrintLn('destroy'); repeat until False end;\n"
      "var g: TLoop; g := TLoop.Create; PrintLn('body');");
  // The stop must come once the destructor loops: a stop before it starts skips it. The statement
  // hook tells the other thread when the destructor has printed.
  std::atomic<bool> looping{false};
  TScrSimpleDebugger watch;
  watch.OnDebug = [&](TProgram& prog, const TExpr&) {
    if (prog.ProgramState() == psEnding && prog.Result()->Text.find("destroy") != std::string::npos) looping = true;
  };
  p->AttachDebugger(&watch);
  std::thread stopper([&] {
    while (!looping) std::this_thread::yield();
    p->Stop();
  });
  p->Execute();
  stopper.join();
  EXPECT_EQ(p->Result()->Text, "body\r\ndestroy\r\n");
  ASSERT_EQ(p->Msgs.Count(), 1);
  EXPECT_EQ(p->Msgs.Msgs(0).Text, "Script was stopped.");
  EXPECT_EQ(p->ProgramState(), psReadyToRun);
}

// Assignments of typed values into plain variables run without a call when no hook is wanted;
// an attached debugger still sees each of them, with and without the optimiser.
TEST(Engine, TheDebuggerSeesEveryTypedAssignment) {
  const char* script =
      "var i: Integer; var x, y: Float;\n"
      "i := 2;\n"
      "x := 1.5;\n"
      "y := x;\n"
      "y := 2.0 * x * y + x;\n"
      "i := (i * 3 + 1) mod 4;\n"
      "PrintLn(y + i)";
  for (unsigned options : {0u, unsigned(coOptimize)}) {
    auto p = CompileEngine(script, options);
    std::vector<int> lines;
    TScrSimpleDebugger watch;
    watch.OnDebug = [&](TProgram&, const TExpr& e) { lines.push_back(e.Pos.Line); };
    p->AttachDebugger(&watch);
    p->Execute();
    EXPECT_EQ(lines, (std::vector<int>{2, 3, 4, 5, 6, 7})) << options;
    EXPECT_EQ(p->Result()->Text, "9\r\n") << options;
  }
}

// What one run leaves for the next: a run that failed inside nested routines (their frame bases
// kept for the nested ones) and a run whose output was never read. The host's parameters tell
// the first run from the second.
TEST(Engine, ARunAfterAFailedOrUnreadRunStartsClean) {
  auto p = CompileEngine(
      "procedure Outer(n: Integer);\nvar x: Integer;\nbegin\n  x := n;\n"
      "  procedure Inner;\n  begin\n"
      "    if ParamCount > 0 then raise Exception.Create('first');\n"
      "    Print(x);\n  end;\n"
      "  Inner;\nend;\n"
      "Outer(5); Outer(7);");
  ASSERT_EQ(p->ProgramState(), psReadyToRun);
  p->Parameters = {TVariant(1)};
  p->Execute();
  EXPECT_TRUE(p->Msgs.HasExecutionErrors);
  p->Parameters.clear();
  p->Execute();
  EXPECT_EQ(p->Msgs.Count(), 0);
  EXPECT_EQ(p->Result()->Text, "57");

  auto quiet = CompileEngine("if ParamCount > 0 then Print('once')");
  quiet->Parameters = {TVariant(1)};
  quiet->Execute();  // its output is not looked at
  quiet->Parameters.clear();
  quiet->Execute();
  EXPECT_EQ(quiet->Result()->Text, "");
}


// The message list's flags, which kvscript's output does not show: a caught run-time error
// withdraws its message and leaves the run clean; one handled and re-raised is recorded once.
TEST(Engine, ACaughtRunTimeErrorLeavesNoTrace) {
  auto caught = CompileEngine("var a: array [0..1] of Integer; try a[2] := 1; except end; PrintLn('on')");
  caught->Execute();
  EXPECT_EQ(caught->Msgs.Count(), 0);
  EXPECT_FALSE(caught->Msgs.HasExecutionErrors);
  EXPECT_EQ(caught->Result()->Text, "on\r\n");

  auto reraised = CompileEngine("var a: array [0..1] of Integer;\ntry a[2] := 1; except raise; end");
  reraised->Execute();
  ASSERT_EQ(reraised->Msgs.Count(), 1);
  EXPECT_EQ(reraised->Msgs.Msgs(0).AsInfo(), "Runtime Error: Upper bound exceeded! [line: 2, column: 7]");
  EXPECT_TRUE(reraised->Msgs.HasExecutionErrors);
}

TEST(Engine, AnObjectThatOutlivesItsProgramIsFreedWithoutIt) {
  auto p = CompileEngine("PrintLn('run')");
  auto* cls = dynamic_cast<TClassSymbol*>(p->SystemTable->Lookup("TObject"));
  ASSERT_NE(cls, nullptr);
  TVariant held(static_cast<TRefObject*>(new TScriptObj(cls, p.get())));
  p->Execute();
  EXPECT_EQ(p->Result()->Text, "run\r\n");
  p.reset();
  held.Clear();  // the program is gone: freed without touching it (checked by the sanitizers)
}

// Hosts name classes by text; a name resolves only to a class that fits the reference's type.
TEST(Engine, AClassNameFromTheHostResolvesToTheScriptsClass) {
  auto p = CompileEngine("type TA = class end; type TB = class(TA) end; type TC = class end;");
  auto cls = [&](const char* name) { return ClassOf(dynamic_cast<TTypeSymbol*>(p->RootTable->Lookup(name))); };
  TClassSymbol *a = cls("TA"), *b = cls("TB");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(ClassOfValue(*p, TVariant("tb"), a), b);
  EXPECT_EQ(ClassOfValue(*p, b->RefValue, a), b);
  EXPECT_EQ(ClassOfValue(*p, TVariant("TC"), a), nullptr);  // not a descendant
  EXPECT_EQ(ClassOfValue(*p, a->RefValue, b), nullptr);
  EXPECT_EQ(ClassOfValue(*p, TVariant(""), a), nullptr);  // unassigned
  EXPECT_EQ(ClassOfValue(*p, TVariant("TObject"), nullptr), cls("TObject"));
}

// A method without a body is recorded for tools that complete classes, besides the message.
TEST(Engine, AMissingMethodBodyIsRecordedForClassCompletion) {
  auto p = CompileEngine("type TA = class procedure Done; procedure Open(Name: String); end; procedure TA.Done; begin end;");
  ASSERT_EQ(p->ClassCompleteNeeds.size(), 1u);
  EXPECT_EQ(p->ClassCompleteNeeds[0].ClassSym->Name, "TA");
  EXPECT_TRUE(p->ClassCompleteNeeds[0].MethodMissing);
  EXPECT_EQ(p->ClassCompleteNeeds[0].Suggestion, "");
  ASSERT_EQ(p->Msgs.Count(), 1);
  EXPECT_EQ(p->Msgs.Msgs(0).Text, "Method \"Open(String)\" of class \"TA\" not implemented");
}

}  // namespace
}  // namespace kv
