// The unit Internal declares each built-in routine on the first lookup of its name: the routines it
// makes are those a table of them all declares, found by the same names, also from many threads at
// once; and a broken registration fails the table the way it fails a table of them all.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "script/configuration.h"
#include "script/internal_unit.h"
#include "script/program_info.h"
#include "script_fixture.h"

namespace kv {
namespace {
using testing::RunWithLibraries;

// `name` with its letters in the case `to` gives them.
std::string InCase(std::string name, int (*to)(int)) {
  for (char& c : name) c = char(to(static_cast<unsigned char>(c)));
  return name;
}

// A symbol as a script and the engine see it: a routine's kind, name, parameters (mode, type,
// default and slot), result, frame size and how its calls are simplified.
std::string Declaration(TSymbol* sym) {
  auto* func = TryAs<TFuncSymbol>(sym);
  if (!func) return sym ? sym->LongText() : "none";
  std::string text = func->LongText() + " | frame " + std::to_string(func->ParamSize());
  for (TParamSymbol* p : func->Params) text += " | " + p->LongText() + " @" + std::to_string(p->StackAddr);
  auto& run = As<TInternalFunction>(func->Executable.get());
  return text + " | form " + std::to_string(int(run.Form)) + ", direct " + std::to_string(bool(run.Direct)) +
         ", handler " + std::to_string(bool(run.OnEval));
}

TEST(InternalRoutines, EachMadeOnLookupIsTheOneATableOfAllDeclares) {
  RegisterScriptLibraries();
  std::shared_ptr<TSymbolTable> system = BuildSystemTable();
  auto all = BuildInternalUnitTable(system.get(), TInternalRoutines::AllAtOnce);
  auto onDemand = BuildInternalUnitTable(system.get(), TInternalRoutines::OnFirstLookup);
  int found = 0;
  for (int i = 0; i < all->Count(); ++i) {
    TSymbol* declared = all->Symbol(i);
    if (all->LookupOwn(declared->Name) != declared) continue;  // hidden by a newer one of its name
    TSymbol* made = onDemand->LookupOwn(InCase(declared->Name, ::tolower));
    EXPECT_EQ(Declaration(made), Declaration(declared));
    EXPECT_EQ(onDemand->Lookup(InCase(declared->Name, ::toupper)), made) << "made once, found in any letter case";
    ++found;
  }
  EXPECT_GT(found, 100);  // the libraries' routines and constants
  EXPECT_EQ(onDemand->LookupOwn("NoSuchRoutine"), nullptr);
  EXPECT_EQ(onDemand->Lookup("Integer"), system->LookupOwn("Integer"));
}

TEST(InternalRoutines, TheNewestRegistrationOfANameIsTheOneCalled) {
  RegisterInternalFunction("RegisteredTwice", {}, "Integer", [](TProgramInfo& info) { info.WriteResult(1); });
  RegisterInternalFunction("registeredTWICE", {{"a", "Integer", TParamMode::Value, true, TVariant(2)}}, "Integer",
                           [](TProgramInfo& info) { info.WriteResult(info.ReadVarValue("a")); });
  EXPECT_EQ(RunWithLibraries("Print(RegisteredTwice); Print(Internal.REGISTEREDTWICE(3));"), "23");
}

TEST(InternalRoutines, ARegistrationKeepsItsOwnCopyOfEveryText) {
  // Names made in one buffer that is changed after each registration, more of them than one block of
  // kept texts holds, and one name longer than a block: each routine keeps what it was given.
  std::string name, param, type = "Integer";
  const std::string longName = "Long" + std::string(3000, 'x');
  for (int i = 0; i < 60; ++i) {
    name = "KeptTextProbe" + std::string(40, char('a' + i % 26)) + std::to_string(i);
    param = "Param" + std::to_string(i);
    RegisterInternalFunction(name, {{param, type, TParamMode::Var}, {"b", "String", TParamMode::Const, true, TVariant("d")}},
                             i % 2 ? "Float" : "", nullptr);
    name.assign(name.size(), '?');
    param.assign(param.size(), '?');
  }
  RegisterInternalFunction(longName, {{"p", type}}, "String", nullptr);
  type = "String";
  std::shared_ptr<TSymbolTable> system = BuildSystemTable();
  auto table = BuildInternalUnitTable(system.get(), TInternalRoutines::OnFirstLookup);
  for (int i : {0, 1, 33, 59}) {
    TSymbol* probe = table->LookupOwn("KeptTextProbe" + std::string(40, char('a' + i % 26)) + std::to_string(i));
    ASSERT_NE(probe, nullptr) << i;
    auto& func = As<TFuncSymbol>(probe);
    ASSERT_EQ(func.Params.size(), 2u);
    EXPECT_EQ(func.Params[0]->LongText(), "var Param" + std::to_string(i) + ": Integer");
    EXPECT_EQ(func.Params[1]->LongText(), "const b: String = 'd'");
    EXPECT_EQ(func.Typ ? func.Typ->Name : "", i % 2 ? "Float" : "");
  }
  TSymbol* longOne = table->LookupOwn(longName);
  ASSERT_NE(longOne, nullptr);
  EXPECT_EQ(As<TFuncSymbol>(longOne).Params[0]->LongText(), "p: Integer");
}

TEST(InternalRoutines, ProgramsCompiledAtOnceShareTheRoutinesTheyMake) {
  // A new registration: the next compilation builds a new table, whose routines are not yet made.
  RegisterInternalFunction("CompiledAtOnceProbe", {}, "Integer", [](TProgramInfo& info) { info.WriteResult(4); });
  std::vector<std::string> outputs(8);
  std::vector<std::thread> threads;
  for (std::string& out : outputs)
    threads.emplace_back([&out] { out = RunWithLibraries("Print(IntToStr(CompiledAtOnceProbe) + UpperCase('a') + FloatToStr(Sqrt(4)));"); });
  for (std::thread& t : threads) t.join();
  for (const std::string& out : outputs) EXPECT_EQ(out, "4A2");
}

// Runs `registrations` in a child process (registrations last as long as the process) and builds
// the unit's table both ways; the child ends with status 0 when both give the same error, printed,
// or the same declaration of `probe`.
void ExpectSameBothWays(void (*registrations)(), const char* probe, const char* printed) {
  EXPECT_EXIT(
      {
        registrations();
        std::shared_ptr<TSymbolTable> system = BuildSystemTable();
        std::string results[2];
        for (TInternalRoutines routines : {TInternalRoutines::AllAtOnce, TInternalRoutines::OnFirstLookup}) {
          std::string& result = results[routines == TInternalRoutines::OnFirstLookup];
          try {
            result = Declaration(BuildInternalUnitTable(system.get(), routines)->LookupOwn(probe));
          } catch (Exception& e) {
            result = "error " + e.Message();
          }
        }
        std::fprintf(stderr, "%s\n", results[1].c_str());
        std::_Exit(results[0] == results[1] ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), printed);
}

TEST(InternalRoutinesDeathTest, ABrokenRegistrationFailsTheTableWithItsMessage) {
  ExpectSameBothWays([] { RegisterInternalFunction("BadParam", {{"x", "NoSuchType"}}, "", nullptr); }, "BadParam",
                     "error AddInternalFunctions failed on BadParam\r\nType \"NoSuchType\" not found for parameter \"x\"");
  ExpectSameBothWays([] { RegisterInternalFunction("BadResult", {}, "NoSuchType", nullptr); }, "BadResult",
                     "error AddInternalFunctions failed on BadResult\r\nDataType \"NoSuchType\" not found");
  ExpectSameBothWays([] { RegisterInternalFunction("TwoAs", {{"a", "Integer"}, {"A", "String"}}, "", nullptr); }, "TwoAs",
                     "error AddInternalFunctions failed on TwoAs\r\nParameter name \"A\" already exists");
}

TEST(InternalRoutinesDeathTest, ATypeNamedLikeARoutineIsTheRoutineEitherWay) {
  ExpectSameBothWays(
      [] {
        RegisterInternalFunction("Gadget", {}, "Integer", nullptr);
        RegisterInternalFunction("UsesGadget", {{"g", "Gadget"}}, "", nullptr);
      },
      "UsesGadget", "procedure UsesGadget\\(g: Gadget\\)");
}

}  // namespace
}  // namespace kv
