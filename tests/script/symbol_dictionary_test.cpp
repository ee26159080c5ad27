// What a compilation records for tools: symbol positions, code regions and source texts, each only
// when its option asks for it.
#include <gtest/gtest.h>

#include "script/compiler.h"

namespace kv {
namespace {

const char* kScript =
    "procedure Later; forward;\n"
    "procedure Run;\n"
    "begin\n"
    "  Later;\n"
    "end;\n"
    "procedure Later; begin end;\n"
    "Run; Later;";

std::unique_ptr<TProgram> Compile(unsigned options) {
  TConfiguration config;
  config.CompilerOptions = options;
  return TScrCompiler().Compile(kScript, config);
}

// "line:col usages" of each recorded position of `name`.
std::vector<std::string> Positions(TProgram& prog, const char* name) {
  std::vector<std::string> out;
  const TSymbolPositionList* list = prog.SymbolDictionary.PositionsOf(prog.RootTable->LookupOwn(name));
  for (const TSymbolPosition& p : list ? list->Positions : std::vector<TSymbolPosition>{})
    out.push_back(std::to_string(p.ScriptPos.Line) + ":" + std::to_string(p.ScriptPos.Col) + " " +
                  std::to_string(p.Usages));
  return out;
}

TEST(SymbolDictionary, RoutinesAreRecordedWhereDeclaredImplementedAndUsed) {
  auto prog = Compile(coSymbolDictionary | coContextMap);
  ASSERT_EQ(prog->ProgramState(), psReadyToRun);
  const std::string decl = std::to_string(UsageBit(suDeclaration));
  const std::string impl = std::to_string(UsageBit(suImplementation));
  const std::string both = std::to_string(UsageBit(suDeclaration) | UsageBit(suImplementation));
  const std::string ref = std::to_string(UsageBit(suReference));
  EXPECT_EQ(Positions(*prog, "Later"),
            (std::vector<std::string>{"1:11 " + decl, "4:3 " + ref, "6:11 " + impl, "7:6 " + ref}));
  EXPECT_EQ(Positions(*prog, "Run"), (std::vector<std::string>{"2:11 " + both, "7:1 " + ref}));
  TSymbol* later = prog->RootTable->LookupOwn("Later");
  EXPECT_EQ(prog->SymbolDictionary.FirstUsage(later, suImplementation)->ScriptPos.Line, 6);
  EXPECT_EQ(prog->SymbolDictionary.FirstUsage(later, suForward), nullptr);
  prog->SymbolDictionary.Remove(later);
  EXPECT_EQ(prog->SymbolDictionary.PositionsOf(later), nullptr);

  ASSERT_NE(prog->SourceList.MainItem, nullptr);
  EXPECT_EQ(prog->SourceList.MainItem->Text, kScript);
  std::vector<TContext*> bodies;  // of the script's own routines: Run and Later
  for (auto& c : prog->ContextMap.Contexts)
    if (c->StartPos.SourceFile == prog->SourceList.MainItem->SourceFile) bodies.push_back(c.get());
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[0]->ParentSym, prog->RootTable->LookupOwn("Run"));
  EXPECT_EQ(bodies[0]->StartPos.Line, 3);
  EXPECT_EQ(bodies[0]->EndPos.Line, 5);
  EXPECT_EQ(prog->ContextMap.Current, nullptr);
}

TEST(SymbolDictionary, NothingIsRecordedWithoutTheOptions) {
  auto prog = Compile(coOptimize);
  EXPECT_EQ(prog->SymbolDictionary.Count(), 0);
  EXPECT_TRUE(prog->ContextMap.Contexts.empty());
  EXPECT_EQ(prog->SourceList.Items.size(), 1u);  // the sources are always listed
}

}  // namespace
}  // namespace kv
