// Script objects through the engine: what a run leaves alive, cycles held by the host across
// runs, and cycles the program breaks when it goes.
#include <gtest/gtest.h>

#include "script/classes.h"
#include "script/compiler.h"
#include "script/program.h"

namespace kv {
namespace {

const char* const kNodeClass =
    "type TNode = class Name: String; Next: TNode; destructor Destroy; override; end;\n"
    "destructor TNode.Destroy; begin PrintLn('destroy ' + Name) end;\n";

std::unique_ptr<TProgram> CompileObjectLifetime(const std::string& text) {
  static TConfiguration config;
  config.CompilerOptions = coOptimize;
  auto p = TScrCompiler().Compile(text, config);
  EXPECT_EQ(p->ProgramState(), psReadyToRun) << (p->Msgs.Count() ? p->Msgs.Msgs(0).AsInfo() : "");
  return p;
}

// A TNode made by the host, as a handler would make one.
TVariant NewNode(TProgram& p, const std::string& name) {
  TClassSymbol* cls = nullptr;
  for (int i = 0; i < p.RootTable->Count() && !cls; ++i)
    if (p.RootTable->Symbol(i)->Name == "TNode") cls = dynamic_cast<TClassSymbol*>(p.RootTable->Symbol(i));
  auto* obj = new TScriptObj(cls, &p);
  obj->Data[dynamic_cast<TFieldSymbol*>(cls->Members->Lookup("Name"))->Offset] = TVariant(name);
  return TVariant(static_cast<TRefObject*>(obj));
}

void Link(const TVariant& from, const TVariant& to) {
  auto* obj = static_cast<TScriptObj*>(from.RawObject());
  obj->Data[dynamic_cast<TFieldSymbol*>(obj->ClassSym->Members->Lookup("Next"))->Offset] = to;
}

TEST(ObjectLifetime, ARunLeavesNoObjectBehindCyclesIncluded) {
  auto p = CompileObjectLifetime(std::string(kNodeClass) +
                   "var a, b: TNode; var i: Integer;\n"
                   "for i := 1 to 3 do begin a := TNode.Create; a.Next := TNode.Create; a.Next.Next := a end;\n"
                   "b := TNode.Create; b.Next := b;");
  for (int run = 0; run < 2; ++run) {
    p->Execute();
    EXPECT_EQ(p->Msgs.Count(), 0);
    EXPECT_EQ(p->LiveObjectCount(), 0);
  }
}

TEST(ObjectLifetime, ACycleTheHostHoldsSurvivesRunsUntilReleased) {
  auto p = CompileObjectLifetime(std::string(kNodeClass) + "PrintLn('run')");
  TVariant x = NewNode(*p, "x");
  {
    TVariant y = NewNode(*p, "y");
    Link(x, y);
    Link(y, x);
  }
  p->Execute();
  EXPECT_EQ(p->Result()->Text, "run\r\n");
  EXPECT_EQ(p->LiveObjectCount(), 2);
  x.Clear();
  EXPECT_EQ(p->LiveObjectCount(), 2);  // the cycle holds itself until a run ends
  p->Execute();
  EXPECT_EQ(p->Result()->Text, "run\r\ndestroy x\r\ndestroy y\r\n");
  EXPECT_EQ(p->LiveObjectCount(), 0);
}

TEST(ObjectLifetime, AProgramThatGoesFreesTheCyclesLeftWithoutTheirDestructors) {
  auto p = CompileObjectLifetime(kNodeClass);
  p->Execute();
  TVariant x = NewNode(*p, "x");
  TVariant y = NewNode(*p, "y");
  Link(x, y);
  Link(y, x);
  x.Clear();
  y.Clear();
  TVariant outliving = NewNode(*p, "held");
  Link(outliving, outliving);
  EXPECT_EQ(p->LiveObjectCount(), 3);
  auto* held = static_cast<TScriptObj*>(outliving.RawObject());
  const int next = dynamic_cast<TFieldSymbol*>(held->ClassSym->Members->Lookup("Next"))->Offset;
  // The sanitizers check that nothing leaks and that no destructor reaches the dead program.
  p.reset();
  EXPECT_EQ(held->OwnerProgram, nullptr);
  held->Data[next].Clear();  // the host breaks the cycle it kept
}

// Nodes that hold others through dynamic arrays; only named ones report their end.
const char* const kArrayNodeClass =
    "type TNode = class Name: String; Next: TNode; Items: array of TNode; Rows: array of array of TNode;\n"
    "  destructor Destroy; override; end;\n"
    "destructor TNode.Destroy; begin if Name <> '' then PrintLn('destroy ' + Name) end;\n";

TEST(ObjectLifetime, CyclesThroughDynamicArraysAreCollected) {
  auto p = CompileObjectLifetime(std::string(kArrayNodeClass) +
                   "var a, b: TNode;\n"
                   "a := TNode.Create; a.Name := 'a'; a.Items := [a];\n"
                   "b := TNode.Create; b.Name := 'b'; b.Rows := [[TNode.Create], [a, b]];\n"
                   "a := nil; b := nil; PrintLn('end');");
  for (int run = 0; run < 2; ++run) {
    p->Execute();
    EXPECT_EQ(p->Msgs.Count(), 0) << p->Msgs.AllText();
    EXPECT_EQ(p->Result()->Text, "end\r\ndestroy a\r\ndestroy b\r\n");
    EXPECT_EQ(p->LiveObjectCount(), 0);  // and LeakSanitizer finds nothing at exit
  }
}

// Enough objects for a collection during the run: the objects that arrays of live nodes hold
// stay usable, the cycles through arrays made meanwhile go before the loop ends.
TEST(ObjectLifetime, ACollectionDuringARunKeepsWhatArraysHoldAndFreesTheirCycles) {
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += i ? ", TNode.Create" : "TNode.Create";
  auto p = CompileObjectLifetime(std::string(kArrayNodeClass) +
                   "var head, n, g: TNode; var i, k: Integer;\n"
                   "for i := 1 to 101 do begin\n"
                   "  n := TNode.Create; n.Next := head; n.Items := [" + hundred + "]; head := n;\n"
                   "  g := TNode.Create; g.Name := 'g'; g.Rows := [[g]]; g := nil;\n"
                   "end;\n"
                   "PrintLn('made');\n"
                   "n := head; while n <> nil do begin for k := 0 to 99 do n.Items[k].Name := ''; n := n.Next end;\n");
  p->Execute();
  EXPECT_EQ(p->Msgs.Count(), 0) << p->Msgs.AllText();
  const std::string& text = p->Result()->Text;
  EXPECT_LT(text.find("destroy g"), text.find("made"));
  int destroyed = 0;
  for (size_t at = text.find("destroy g"); at != std::string::npos; at = text.find("destroy g", at + 1)) ++destroyed;
  EXPECT_EQ(destroyed, 101);
  EXPECT_EQ(p->LiveObjectCount(), 0);
}

}  // namespace
}  // namespace kv
