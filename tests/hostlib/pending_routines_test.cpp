// Routines declared but not built: scripts compile against them, a call leaves the defaults and
// says so once on stderr, and the list of pending names is checked against the declarations.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host_fixture.h"
#include "hostlib/host_units.h"
#include "hostlib/pending_routines.h"
#include "script/compiler.h"

namespace kv {
namespace {

// The configuration holds only a pointer to the unit, so the unit stays the caller's and has to
// live through the run.
std::string RunIn(TScrUnit& unit, const std::string& text) {
  TConfiguration config;
  config.Units.push_back(&unit);
  return testing::OutputAndMessages(*TScrCompiler().Compile(text, config));
}

TEST(PendingRoutines, ACallLeavesDefaultsAndGivesOneNoticePerRoutine) {
  TScrUnit unit("Later");
  // A null handler is what makes a routine declared but not built. The five cover different result
  // types, and PendingStr also has a var parameter.
  unit.AddFunction("PendingInt", {}, "Integer", nullptr);
  unit.AddFunction("PendingStr", {Val("S", "String"), Var("V", "Integer")}, "String", nullptr);
  unit.AddFunction("PendingBool", {}, "Boolean", nullptr);
  unit.AddFunction("PendingFloat", {}, "Float", nullptr);
  unit.AddClass("TThing").AddMethod("Act", {}, "TObject", nullptr);
  constexpr const char* kPending[] = {"PendingInt", "PendingStr", "PendingBool", "PendingFloat", "TThing.Act"};
  BindPendingRoutines(unit, kPending);
  EXPECT_TRUE(UnboundRoutines(unit).empty());

  ::testing::internal::CaptureStderr();
  // The output reads 0, 0, [], 7, False, 0, True: each result is its type's default, and v keeps
  // its 7 because the call does not touch var parameters. PendingInt runs twice but is reported
  // once.
  std::string out = RunIn(unit, R"(
    var v: Integer; var t: TThing;
    v := 7; t := TThing.Create;
    Print(PendingInt); Print(PendingInt); Print('[' + PendingStr('x', v) + ']'); Print(v);
    Print(PendingBool); Print(PendingFloat); Print(t.Act = nil);)");
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "00[]7False0True");
  EXPECT_EQ(err,
            "PendingInt is not available yet\nPendingStr is not available yet\nPendingBool is not available yet\n"
            "PendingFloat is not available yet\nTThing.Act is not available yet\n");
}

TEST(PendingRoutines, AListedNameMustBeDeclaredAndStillWithoutHandler) {
  TScrUnit unit("Later");
  unit.AddFunction("Built", {}, "Integer", [](TProgramInfo& info) { info.WriteResult(1); });
  unit.AddClass("TThing").AddMethod("Act", {}, "", nullptr);
  unit.AddFunction("Open", {}, "", nullptr);
  // A name fails when the routine, the method or the class is unknown, or when a handler is there
  // already, so the list cannot go stale unnoticed once a routine is built.
  const std::pair<const char*, const char*> cases[] = {
      {"Missing", "Pending routine \"Missing\" of unit \"Later\" is not declared"},
      {"Built", "Pending routine \"Built\" of unit \"Later\" has a handler already"},
      {"TThing.Nope", "Pending routine \"TThing.Nope\" of unit \"Later\" is not declared"},
      {"TNone.Act", "Pending routine \"TNone.Act\" of unit \"Later\" is not declared"},
  };
  for (auto [name, message] : cases) {
    const char* names[] = {name};
    try {
      BindPendingRoutines(unit, names);
      // Reached only when the call accepted the name, which is the failure here.
      ADD_FAILURE() << name;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), message);
    }
  }
  // The refused calls have bound nothing: both routines without a handler are still open.
  EXPECT_EQ(UnboundRoutines(unit), (std::vector<std::string>{"Open", "TThing.Act"}));
}

TEST(ScriptModule, AScriptUsingEveryDeclarationCompilesWithoutAMessage) {
  std::ifstream in(KV_TEST_DATA "/all_declarations.pas");
  std::stringstream text;
  text << in.rdbuf();
  // A file that cannot be read gives an empty text, which might compile without messages and pass
  // for nothing.
  ASSERT_FALSE(text.str().empty());
  RegisterScriptLibraries();
  TScriptEngine engine;
  RegisterHostUnits(engine);
  auto prog = engine.Compile(text.str());
  std::string messages;
  // Every message is collected, whatever its kind, so a mere hint fails the test too and is shown
  // in full.
  for (int i = 0; i < prog->Msgs.Count(); ++i) messages += prog->Msgs.Msgs(i).AsInfo() + "\n";
  EXPECT_EQ(messages, "");
  // The module is shared with other tests, while the engine and the program end with this one, so
  // its script is cleared here.
  ScriptModule().SetScript(nullptr);
}

TEST(ScriptModule, EveryRoutineOfEveryUnitHasAHandler) {
  // A routine neither built nor listed as pending shows up here by name.
  for (TScrUnit* unit : ScriptModule().Units()) EXPECT_EQ(UnboundRoutines(*unit), std::vector<std::string>{}) << unit->UnitName();
}

}  // namespace
}  // namespace kv
