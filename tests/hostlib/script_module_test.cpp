// The script module's units: a script naming every declaration compiles, and every routine has
// its handler.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host_fixture.h"
#include "hostlib/host_units.h"

namespace kv {
namespace {

// The routines of `unit` without a handler ("TClass.Member" for methods).
std::vector<std::string> UnboundRoutines(const TScrUnit& unit) {
  std::vector<std::string> out;
  for (auto& f : unit.Functions)
    if (!f->OnEval) out.push_back(f->Name);
  for (auto& cls : unit.Classes)
    for (auto& m : cls->Methods)
      if (!m->OnEval) out.push_back(cls->Name + "." + m->Name);
  return out;
}

TEST(ScriptModule, AScriptUsingEveryDeclarationCompilesWithoutAMessage) {
  std::ifstream in(KV_TEST_DATA "/all_declarations.pas");
  std::stringstream text;
  text << in.rdbuf();
  ASSERT_FALSE(text.str().empty());
  RegisterScriptLibraries();
  TScriptEngine engine;
  RegisterHostUnits(engine);
  auto prog = engine.Compile(text.str());
  std::string messages;
  for (int i = 0; i < prog->Msgs.Count(); ++i) messages += prog->Msgs.Msgs(i).AsInfo() + "\n";
  EXPECT_EQ(messages, "");
  ScriptModule().SetScript(nullptr);
}

TEST(ScriptModule, EveryRoutineOfEveryUnitHasAHandler) {
  for (TScrUnit* unit : ScriptModule().Units()) EXPECT_EQ(UnboundRoutines(*unit), std::vector<std::string>{}) << unit->UnitName();
}

}  // namespace
}  // namespace kv
