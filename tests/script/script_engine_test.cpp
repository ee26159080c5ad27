// The engine's unit list, a host call that polls the run, the Strings unit with the string result, and
// the debugger hook.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "script/debugger.h"
#include "script/expr.h"
#include "script/program.h"
#include "script/script_unit.h"
#include "script/strings_unit.h"

namespace kv {
namespace {

std::vector<std::string> UnitNames(const TScriptEngine& engine) {
  std::vector<std::string> names;
  for (IUnitSource* unit : engine.Config.Units) names.push_back(unit->UnitName());
  return names;
}

TEST(ScriptEngine, UnitsJoinOnceInAttachOrderAndLeaveWithTheirEngine) {
  TScrStringsUnit strings;
  TScrUnit declared("Game");
  {
    TScriptEngine engine;
    EXPECT_EQ(UnitNames(engine), (std::vector<std::string>{"Internal", "Default"}));
    strings.Script.Set(&engine);
    declared.Script.Set(&engine);
    strings.Script.Set(&engine);  // again: moves to the end
    EXPECT_EQ(UnitNames(engine), (std::vector<std::string>{"Internal", "Default", "Game", "Strings"}));
    declared.Script.Set(nullptr);
    EXPECT_EQ(UnitNames(engine), (std::vector<std::string>{"Internal", "Default", "Strings"}));
    EXPECT_FALSE(engine.RemoveUnit(&declared));
    auto prog = engine.Compile("PrintLn('x'); WriteStr(1)");
    prog->Execute();
    EXPECT_EQ(prog->Result()->Text, "x\r\n1");
    EXPECT_STREQ(TScriptEngine::Version(), "2.0.beta.1");
  }
  EXPECT_EQ(strings.Script.Get(), nullptr);
  EXPECT_EQ(declared.Script.Get(), nullptr);
}

// A unit attached to an engine keeps its name (but for letter case); a copy of its declarations
// works on its own, handlers included, and its source can change afterwards without touching it.
TEST(ScriptEngine, AnAttachedUnitKeepsItsNameAndItsDeclarationsCopyWhole) {
  TScriptEngine engine;
  TScrUnit source("Source");
  source.AddFunction("Twice", {{"X", "Integer"}}, "Integer",
                     [](TProgramInfo& info) { info.WriteResult(2 * info.ReadVarValue("X").AsInteger()); });
  TScrClass& cls = source.AddClass("TCounter");
  cls.AddField("Count", "Integer");
  cls.AddMethod("Bump", {}, "Integer", [](TProgramInfo& info, TExternalObject*) {
    info.WriteVarValue("Count", info.ReadVarValue("Count").AsInteger() + 1);
    info.WriteResult(info.ReadVarValue("Count"));
  });
  TScrUnit copy("Game");
  copy.StaticSymbols = true;
  copy.Script.Set(&engine);
  EXPECT_THROW(
      try { copy.SetUnitName("Other"); } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Can't change UnitName while property \"Script\" is assigned!");
        throw;
      },
      EComponentError);
  copy.SetUnitName("GAME");  // only the letter case: allowed
  EXPECT_EQ(copy.UnitName(), "GAME");

  copy.AssignDeclarations(source);
  source.Functions.clear();
  source.Classes.clear();
  auto prog = engine.Compile("var c: TCounter; c := TCounter.Create; c.Bump; PrintLn(Twice(c.Bump));");
  ASSERT_EQ(prog->ProgramState(), psReadyToRun) << prog->Msgs.AllText();
  prog->Execute();
  EXPECT_EQ(prog->Result()->Text, "4\r\n");

  copy.Script.Set(nullptr);
  copy.SetUnitName("Other");  // detached: free to rename
  EXPECT_EQ(copy.UnitName(), "Other");
}

// A host call that waits for long polls the run as statements do: the time limit, and the host's
// OnPoll when another thread asks for it (a closed window stops the run there). Either ends the run
// inside the call, at the call's place.
TEST(ScriptEngine, AHostCallThatPollsEndsAtTheTimeLimitOrAStopFromTheHostsPoll) {
  TScriptEngine engine;
  TScrUnit unit("Game");
  unit.AddFunction("WaitForever", {}, "", [](TProgramInfo& info) {
    for (;;) {
      info.CallerProgram->PollStop();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  unit.Script.Set(&engine);
  auto prog = engine.Compile("PrintLn('a');\n  WaitForever;\nPrintLn('b');");
  ASSERT_EQ(prog->ProgramState(), psReadyToRun) << prog->Msgs.AllText();
  const std::string stopped = "Runtime Error: Script was stopped. [line: 2, column: 3]";
  prog->Execute(1);
  EXPECT_EQ(prog->Result()->Text, "a\r\n");
  ASSERT_EQ(prog->Msgs.Count(), 1);
  EXPECT_EQ(prog->Msgs.Msgs(0).AsInfo(), stopped);

  int polls = 0;
  prog->OnPoll = [&] {
    ++polls;
    prog->Stop();
  };
  std::thread host([&] {
    while (prog->ProgramState() != psRunning) std::this_thread::yield();
    prog->RequestPoll();
  });
  prog->Execute();
  host.join();
  EXPECT_EQ(polls, 1);
  ASSERT_EQ(prog->Msgs.Count(), 1);
  EXPECT_EQ(prog->Msgs.Msgs(0).AsInfo(), stopped);
  unit.Script.Set(nullptr);
}

TEST(StringsUnit, WritesAndReadsGoThroughTheRunsResult) {
  TScriptEngine engine;
  TScrStringsUnit strings;
  strings.Script.Set(&engine);
  auto run = [&](const char* text) {
    auto prog = engine.Compile(text);
    prog->Execute();
    EXPECT_EQ(prog->Msgs.Count(), 0) << text;
    return prog->Result()->Text;
  };
  // The default result keeps the text; reading a line or a character gives nothing.
  EXPECT_EQ(run("WriteStr(1); WriteLn('a'); WriteStr(ReadAll)"), "1a\r\n1a\r\n");
  EXPECT_EQ(run("WriteStr('gone'); WriteAll('kept'); WriteStr(ReadLn + ReadChar)"), "kept");

  TScrStringResultType type;
  std::vector<std::string> added;
  type.OnAddString = [&](TScrStringResult&, const std::string& piece) { added.push_back(piece); };
  type.OnReadLn = [](TScrStringResult&, std::string& text) { text = "line"; };
  type.OnReadChar = [](TScrStringResult&, std::string& text) { text = "c"; };
  engine.Config.SetResultType(&type);
  EXPECT_EQ(run("WriteStr(ReadLn); WriteLn(ReadChar)"), "linec\r\n");
  EXPECT_EQ(added, (std::vector<std::string>{"line", "c\r\n"}));
}

TEST(DebuggerHook, OnDebugSeesEachStatementOnceAndAnEmptyDebuggerChangesNothing) {
  TScriptEngine engine;
  auto prog = engine.Compile(
      "var i: Integer;\n"
      "procedure Twice; begin\n"
      "  i := i * 2;\n"
      "end;\n"
      "i := 1;\n"
      "Twice; Twice;\n"
      "PrintLn(i);");
  TScrSimpleDebugger empty;
  prog->AttachDebugger(&empty);
  prog->Execute();
  EXPECT_EQ(prog->Result()->Text, "4\r\n");

  TScrSimpleDebugger debugger;
  std::vector<int> lines;
  int starts = 0, stops = 0, entered = 0, left = 0;
  debugger.OnDebug = [&](TProgram& p, const TExpr& e) {
    EXPECT_EQ(&p, prog.get());
    lines.push_back(e.Pos.Line);
  };
  debugger.OnDebugStart = [&](TProgram&) { ++starts; };
  debugger.OnDebugStop = [&](TProgram&) { ++stops; };
  debugger.OnEnterFunc = [&](TProgram&, const TExpr&) { ++entered; };
  debugger.OnLeaveFunc = [&](TProgram&, const TExpr&) { ++left; };
  prog->AttachDebugger(&debugger);
  prog->Execute();
  EXPECT_EQ(lines, (std::vector<int>{5, 6, 3, 6, 3, 7}));
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(entered, 3);  // Twice, Twice, PrintLn
  EXPECT_EQ(left, 3);
}

// A function of one Integer whose frame holds nothing else takes the short call path: attached
// debuggers still see it entered, left and stepped through, also when it fails.
TEST(DebuggerHook, SeesCallsOfOneIntegerFunctions) {
  TScriptEngine engine;
  auto prog = engine.Compile(
      "function Down(n: Integer): Integer; begin\n"
      "  if n > 0 then Result := Down(n - 1) + 1 else if n < 0 then Result := 10 div (n + 1);\n"
      "end;\n"
      "try PrintLn(Down(-1)); except PrintLn('failed'); end;\n"
      "PrintLn(Down(2));");
  TScrSimpleDebugger debugger;
  std::vector<int> lines;
  int entered = 0, left = 0;
  debugger.OnDebug = [&](TProgram&, const TExpr& e) { lines.push_back(e.Pos.Line); };
  debugger.OnEnterFunc = [&](TProgram&, const TExpr&) { ++entered; };
  debugger.OnLeaveFunc = [&](TProgram&, const TExpr&) { ++left; };
  prog->AttachDebugger(&debugger);
  prog->Execute();
  EXPECT_EQ(prog->Result()->Text, "failed\r\n2\r\n");
  EXPECT_EQ(entered, 6);  // Down, PrintLn, Down three times, PrintLn
  EXPECT_EQ(left, 6);
  EXPECT_EQ(lines, (std::vector<int>{4, 2, 2, 2, 4, 5, 2, 2, 2, 2, 2, 2}));
}

}  // namespace
}  // namespace kv
