// What a compilation records for tools: symbol positions, code regions and source texts, each only
// when its option asks for it.
#include <gtest/gtest.h>

#include "script/classes.h"
#include "script/compiler.h"

namespace kv {
namespace {

// Compiles small scripts with chosen options and compares what the program recorded with positions
// counted by hand in the script text. Positions are looked up by symbol, so a test first finds the
// symbol in the root table or among the members of its class, in the same program; the helpers
// then turn positions and regions into short strings that compare as lists. Symbols and regions
// belong to the program and are used while it lives. Checks that remove a symbol come after the
// checks of its positions, because removing drops them.
const char* kScript =
    "procedure Later; forward;\n"
    "procedure Run;\n"
    "begin\n"
    "  Later;\n"
    "end;\n"
    "procedure Later; begin end;\n"
    "Run; Later;";

// The options replace the configuration's defaults as a whole, so anything not passed is off. The
// configuration ends with this call, while the program returned goes on being read.
std::unique_ptr<TProgram> CompileSymbolDictionary(unsigned options) {
  TConfiguration config;
  config.CompilerOptions = options;
  return TScrCompiler().Compile(kScript, config);
}

// "line:col usages" of each recorded position of `name`.
std::vector<std::string> Positions(TProgram& prog, const TSymbol* sym) {
  std::vector<std::string> out;
  // Null when nothing is recorded for the symbol; the result is then an empty list, so a missing
  // record shows as a failed comparison and not as a crash.
  const TSymbolPositionList* list = prog.SymbolDictionary.PositionsOf(sym);
  // The two arms of the conditional make a temporary vector, a copy when there is a list, which
  // the loop keeps alive until it ends.
  for (const TSymbolPosition& p : list ? list->Positions : std::vector<TSymbolPosition>{})
    out.push_back(std::to_string(p.ScriptPos.Line) + ":" + std::to_string(p.ScriptPos.Col) + " " +
                  std::to_string(p.Usages));
  return out;
}
// Finds names at the root of the script only; members of a class have to be looked up in its
// Members and passed as symbols.
std::vector<std::string> Positions(TProgram& prog, const char* name) {
  return Positions(prog, prog.RootTable->LookupOwn(name));
}

// The regions of the main script itself, outermost first.
std::vector<TContext*> MainContexts(TProgram& prog) {
  // The pointers stay owned by the context map and hold as long as the program does. Nested
  // regions are not listed here but reached through SubContexts.
  std::vector<TContext*> out;
  for (auto& c : prog.ContextMap.Contexts)
    if (c->StartPos.SourceFile == prog.SourceList.MainItem->SourceFile) out.push_back(c.get());
  return out;
}

std::string Span(const TContext& c) {
  return std::to_string(c.StartPos.Line) + ":" + std::to_string(c.StartPos.Col) + "-" +
         std::to_string(c.EndPos.Line) + ":" + std::to_string(c.EndPos.Col);
}

TEST(SymbolDictionary, RoutinesAreRecordedWhereDeclaredImplementedAndUsed) {
  auto prog = CompileSymbolDictionary(coSymbolDictionary | coContextMap);
  ASSERT_EQ(prog->ProgramState(), psReadyToRun);
  const std::string decl = std::to_string(UsageBit(suDeclaration));
  const std::string impl = std::to_string(UsageBit(suImplementation));
  const std::string both = std::to_string(UsageBit(suDeclaration) | UsageBit(suImplementation));
  const std::string ref = std::to_string(UsageBit(suReference));
  const std::string forward = std::to_string(UsageBit(suDeclaration) | UsageBit(suForward));
  EXPECT_EQ(Positions(*prog, "Later"),
            (std::vector<std::string>{"1:11 " + forward, "4:3 " + ref, "6:11 " + impl, "7:6 " + ref}));
  EXPECT_EQ(Positions(*prog, "Run"), (std::vector<std::string>{"2:11 " + both, "7:1 " + ref}));
  TSymbol* later = prog->RootTable->LookupOwn("Later");
  EXPECT_EQ(prog->SymbolDictionary.FirstUsage(later, suImplementation)->ScriptPos.Line, 6);
  EXPECT_EQ(prog->SymbolDictionary.FirstUsage(later, suForward)->ScriptPos.Line, 1);
  // Drops the recorded positions but not the symbol, which is still compared with a region's
  // ParentSym below.
  prog->SymbolDictionary.Remove(later);
  EXPECT_EQ(prog->SymbolDictionary.PositionsOf(later), nullptr);

  ASSERT_NE(prog->SourceList.MainItem, nullptr);
  EXPECT_EQ(prog->SourceList.MainItem->Text, kScript);
  // Each routine from its name to its last token; a routine with a body holds the body's region.
  std::vector<TContext*> routines = MainContexts(*prog);
  ASSERT_EQ(routines.size(), 3u);  // Later's forward declaration, Run, Later
  EXPECT_EQ(routines[0]->ParentSym, later);
  EXPECT_TRUE(routines[0]->SubContexts.empty());
  EXPECT_EQ(routines[1]->ParentSym, prog->RootTable->LookupOwn("Run"));
  EXPECT_EQ(Span(*routines[1]), "2:11-5:1");
  ASSERT_EQ(routines[1]->SubContexts.size(), 1u);
  EXPECT_EQ(Span(*routines[1]->SubContexts[0]), "3:1-5:1");
  // No region is left open once the compilation ends.
  EXPECT_EQ(prog->ContextMap.Current, nullptr);
}

// Every kind of declaration, the implementation of a method and the references to members,
// types and constants, each at its name; and the regions of type declarations and blocks.
TEST(SymbolDictionary, DeclarationsAndReferencesOfEveryKindOfSymbol) {
  const char* script =
      "type TKind = (kA, kB);\n"
      "type TPoint = record X, Y: Integer; end;\n"
      "type TNode = class;\n"
      "type TNode = class Next: TNode; function Sum(p: TPoint): Integer; property Link: TNode read Next; end;\n"
      "const Limit = 3;\n"
      "var n: TNode;\n"
      "function TNode.Sum(p: TPoint): Integer; begin Result := p.X + Limit; end;\n"
      "var pt: TPoint;\n"
      "begin n := TNode.Create; pt.X := 1; PrintLn(n.Sum(pt)); if n.Link = nil then PrintLn(kB); end;";
  TConfiguration config;
  config.CompilerOptions = coSymbolDictionary | coContextMap;
  auto prog = TScrCompiler().Compile(script, config);
  ASSERT_EQ(prog->ProgramState(), psReadyToRun) << prog->Msgs.AllText();
  prog->Execute();
  // Sum adds p.X, which is 1, to Limit, which is 3. Link is nil because Next was never set, so kB
  // is printed too, as its ordinal 1.
  EXPECT_EQ(prog->Result()->Text, "4\r\n1\r\n");

  auto* node = dynamic_cast<TClassSymbol*>(prog->RootTable->LookupOwn("TNode"));
  TSymbol* point = prog->RootTable->LookupOwn("TPoint");
  ASSERT_TRUE(node && point);
  auto* sum = dynamic_cast<TFuncSymbol*>(node->Members->LookupOwn("Sum"));
  ASSERT_TRUE(sum);
  // Written as numbers, which fixes the values of the bits as well: a forward declaration is 3,
  // declaration 2 plus forward 1. The leading space joins them to "line:col".
  const std::string D = " 2", F = " 3", I = " 4", R = " 8";  // declaration, forward, implementation, reference
  // Positions stand in the order they were recorded, not by column: TNode's declaration at 4:6
  // follows the references at 4:26 and 4:82, which lie inside the class. The parameter p keeps one
  // symbol for declaration and body, so its use at 7:57 belongs to Sum's Params[0]; the repeated
  // heading at 7:20 adds nothing to it.
  const std::pair<const TSymbol*, std::vector<std::string>> expected[] = {
      {prog->RootTable->LookupOwn("TKind"), {"1:6" + D}},
      {prog->RootTable->LookupOwn("kB"), {"1:19" + D, "9:86" + R}},
      {point, {"2:6" + D, "4:49" + R, "7:23" + R, "8:9" + R}},
      {dynamic_cast<TRecordSymbol*>(point->Typ)->FindMember("X"), {"2:22" + D, "7:59" + R, "9:29" + R}},
      {node, {"3:6" + F, "4:26" + R, "4:82" + R, "4:6" + D, "6:8" + R, "7:10" + R, "9:12" + R}},
      {node->Members->LookupOwn("Next"), {"4:20" + D, "4:93" + R}},  // read by Link
      {sum, {"4:42" + D, "7:16" + I, "9:47" + R}},
      {sum->Params[0], {"4:46" + D, "7:57" + R}},
      {node->Members->LookupOwn("Link"), {"4:76" + D, "9:62" + R}},
      {prog->RootTable->LookupOwn("Limit"), {"5:7" + D, "7:63" + R}},
      {prog->RootTable->LookupOwn("n"), {"6:5" + D, "9:7" + R, "9:45" + R, "9:60" + R}},
      {prog->RootTable->LookupOwn("pt"), {"8:5" + D, "9:26" + R, "9:51" + R}},
  };
  for (const auto& [sym, positions] : expected) {
    ASSERT_NE(sym, nullptr);
    EXPECT_EQ(Positions(*prog, sym), positions) << sym->Name;
  }

  // Removing a class forgets its members too.
  prog->SymbolDictionary.Remove(node);
  EXPECT_EQ(prog->SymbolDictionary.PositionsOf(sum), nullptr);
  EXPECT_EQ(prog->SymbolDictionary.PositionsOf(node->Members->LookupOwn("Link")), nullptr);

  std::vector<TContext*> regions = MainContexts(*prog);
  std::vector<std::string> spans;
  // The main block belongs to no symbol and shows as "-".
  for (TContext* c : regions) spans.push_back(Span(*c) + " " + (c->ParentSym ? c->ParentSym->Name : "-"));
  // Constants and variables open no region. A type's region runs from its name to its closing
  // token: the bracket of TKind, the "end" of TPoint, and for the forward class, which has
  // neither, the semicolon at 3:19.
  EXPECT_EQ(spans, (std::vector<std::string>{"1:6-1:21 TKind", "2:6-2:37 TPoint", "3:6-3:19 TNode",
                                             "4:6-4:99 TNode", "7:10-7:70 Sum", "9:1-9:91 -"}));
  ASSERT_EQ(regions[4]->SubContexts.size(), 1u);
  EXPECT_EQ(Span(*regions[4]->SubContexts[0]), "7:41-7:70");
}

// The fields and methods a property reads and writes are referenced where its READ and WRITE name
// them, and its index parameters are declared; a wrong accessor records nothing.
TEST(SymbolDictionary, PropertyAccessorsAndIndexParametersAreRecorded) {
  const char* script =
      "type TBox = class\n"
      "  FSize: Integer;\n"
      "  function GetItem(i: Integer): String;\n"
      "  procedure SetSize(v: Integer);\n"
      "  property Size: Integer read FSize write SetSize;\n"
      "  property Items[i: Integer]: String read GetItem;\n"
      "end;\n"
      "function TBox.GetItem(i: Integer): String; begin Result := 'item'; end;\n"
      "procedure TBox.SetSize(v: Integer); begin FSize := v; end;\n"
      "var b: TBox; b := TBox.Create; b.Size := 2; PrintLn(b.Items[b.Size]);";
  TConfiguration config;
  config.CompilerOptions = coSymbolDictionary;
  auto prog = TScrCompiler().Compile(script, config);
  ASSERT_EQ(prog->ProgramState(), psReadyToRun) << prog->Msgs.AllText();
  prog->Execute();
  EXPECT_EQ(prog->Result()->Text, "item\r\n");
  auto* box = dynamic_cast<TClassSymbol*>(prog->RootTable->LookupOwn("TBox"));
  ASSERT_TRUE(box);
  const std::string D = " 2", I = " 4", R = " 8";
  const std::pair<const char*, std::vector<std::string>> expected[] = {
      {"FSize", {"2:3" + D, "5:31" + R, "9:43" + R}},
      {"SetSize", {"4:13" + D, "5:43" + R, "9:16" + I}},
      {"GetItem", {"3:12" + D, "6:43" + R, "8:15" + I}},
      {"Size", {"5:12" + D, "10:34" + R, "10:63" + R}},
  };
  for (const auto& [name, positions] : expected)
    EXPECT_EQ(Positions(*prog, box->Members->LookupOwn(name)), positions) << name;
  // The index parameter is declared with its property, and forgotten with its class.
  auto* items = dynamic_cast<TPropertySymbol*>(box->Members->LookupOwn("Items"));
  ASSERT_TRUE(items && items->ArrayIndices.size() == 1);
  EXPECT_EQ(Positions(*prog, items->ArrayIndices[0].get()), (std::vector<std::string>{"6:18" + D}));
  prog->SymbolDictionary.Remove(box);
  EXPECT_EQ(prog->SymbolDictionary.PositionsOf(items->ArrayIndices[0].get()), nullptr);

  auto failed = TScrCompiler().Compile("type TBad = class FX: Integer; property P: String read FX; end;", config);
  EXPECT_NE(failed->Msgs.AllText().find("Field/method \"FX\" has an incompatible type"), std::string::npos);
  const TSourceFile* main = failed->SourceList.MainItem->SourceFile;
  // Searches the lists of all symbols, since a stray reference could stand under any of them. The
  // script is one line, so the column is enough, once positions from other sources are ruled out.
  for (int i = 0; i < failed->SymbolDictionary.Count(); ++i)
    for (const TSymbolPosition& p : failed->SymbolDictionary.List(i).Positions)
      EXPECT_FALSE(p.ScriptPos.SourceFile == main && p.ScriptPos.Col == 56);  // "read FX"
}

// A script of many declarations records each without searching the others.
TEST(SymbolDictionary, ManyDeclarationsAreRecorded) {
  std::string script;
  // Line i + 1 declares and uses v<i>. The use moves right with the length of the name: v0 is used
  // at column 18, v49999, four characters longer, at column 22. No time is checked, so a search
  // through all earlier symbols, over a thousand million steps here, would show only as a slow
  // test.
  for (int i = 0; i < 50000; ++i) script += "var v" + std::to_string(i) + ": Integer; v" + std::to_string(i) + " := 1;\n";
  TConfiguration config;
  config.CompilerOptions = coSymbolDictionary;
  auto prog = TScrCompiler().Compile(script, config);
  ASSERT_EQ(prog->ProgramState(), psReadyToRun);
  EXPECT_EQ(Positions(*prog, "v0"), (std::vector<std::string>{"1:5 2", "1:18 8"}));
  EXPECT_EQ(Positions(*prog, "v49999"), (std::vector<std::string>{"50000:5 2", "50000:22 8"}));
}

TEST(SymbolDictionary, NothingIsRecordedWithoutTheOptions) {
  // coOptimize is passed alone, which leaves both recording options off.
  auto prog = CompileSymbolDictionary(coOptimize);
  EXPECT_EQ(prog->SymbolDictionary.Count(), 0);
  EXPECT_TRUE(prog->ContextMap.Contexts.empty());
  EXPECT_EQ(prog->SourceList.Items.size(), 1u);  // the sources are always listed
}

}  // namespace
}  // namespace kv
