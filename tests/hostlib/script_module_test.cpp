// The script module's units: a script naming every declaration compiles, and every routine has
// its handler.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "host_fixture.h"
#include "hostlib/host_units.h"
#include "platform/text_utils.h"
#include "script/script_unit.h"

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

std::string AllDeclarationsScript() {
  std::ifstream in(KV_TEST_DATA "/all_declarations.pas");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The names `unit` declares (routines, classes with their members, constants, variables and
// instances) that are no word of `text`, ignoring case as the language does.
std::vector<std::string> NamesNotIn(const TScrUnit& unit, const std::string& text) {
  const std::regex identifier("[A-Za-z_][A-Za-z0-9_]*");
  std::set<std::string> words;
  for (std::sregex_iterator word(text.begin(), text.end(), identifier), end; word != end; ++word)
    words.insert(LowerCase(word->str()));
  std::vector<std::string> missing;
  auto need = [&](const std::string& name, const std::string& shown) {
    if (!words.count(LowerCase(name))) missing.push_back(shown);
  };
  for (auto& f : unit.Functions) need(f->Name, f->Name);
  for (auto& cls : unit.Classes) {
    need(cls->Name, cls->Name);
    for (auto* members : {&cls->Constructors, &cls->Methods})
      for (auto& m : *members) need(m->Name, cls->Name + "." + m->Name);
    for (auto& p : cls->Properties) need(p->Name, cls->Name + "." + p->Name);
  }
  for (auto& c : unit.Constants) need(c->Name, c->Name);
  for (auto& v : unit.Variables) need(v->Name, v->Name);
  for (auto& i : unit.Instances) need(i->Name, i->Name);
  return missing;
}

// The script below holds every name the units declare: a unit's new routine or member needs its
// line there.
TEST(ScriptModule, TheDeclarationsScriptNamesEveryDeclaration) {
  const std::string text = AllDeclarationsScript();
  for (TScrUnit* unit : ScriptModule().Units())
    EXPECT_EQ(NamesNotIn(*unit, text), std::vector<std::string>{}) << unit->UnitName();
}

TEST(ScriptModule, AScriptUsingEveryDeclarationCompilesWithoutAMessage) {
  std::stringstream text(AllDeclarationsScript());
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
