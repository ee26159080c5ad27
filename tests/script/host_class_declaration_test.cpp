// Declared units beyond their handlers: the compile-time events of declared routines (the symbol
// made, each call compiled, the optimiser's replacement of a call), and script classes declared
// from the published properties of host classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/compiler.h"
#include "script/expr_data.h"
#include "script/program.h"
#include "script/published_properties.h"
#include "script/script_unit.h"

namespace kv {
namespace {

// Each call builds its own configuration and program, so the unit's symbols are made afresh every
// time and its events fire again. The configuration keeps only a pointer to the unit, which must
// therefore outlive the call. Execute runs without a test of whether compiling succeeded; the
// messages tell the caller.
std::string RunIn(TScrUnit& unit, const std::string& text, unsigned options = 0, std::string* messages = nullptr) {
  TConfiguration config;
  config.CompilerOptions = options;
  config.Units.push_back(&unit);
  auto program = TScrCompiler().Compile(text, config);
  program->Execute();
  // Messages are appended, never replaced, so a caller that reuses one string for two runs has to
  // clear it between them.
  if (messages)
    for (int i = 0; i < program->Msgs.Count(); ++i) *messages += "|" + program->Msgs.Msgs(i).Text;
  // The text is copied out because the program ends with this function; a program without a result
  // gives an empty string.
  return program->Result() ? program->Result()->Text : "";
}

// The log is compared whole, so it checks the order of the events as well as their number.
TEST(DeclaredRoutineEvents, SymbolCallsAndOptimisedCallsReachTheItem) {
  TScrUnit unit("Events");
  std::vector<std::string> log;
  TScrFunction& twice = unit.AddFunction("Twice", {{"X", "Integer"}}, "Integer", [](TProgramInfo& info) {
    info.WriteResult(info.ReadVarValue("X").AsInteger() * 2);
  });
  twice.OnInitSymbol = [&](TScrItem& sender, TSymbol& symbol) { log.push_back("symbol " + sender.Name + "=" + symbol.Name); };
  twice.OnInitExpr = [&](TScrItem&, TExpr& call) {
    log.push_back("call at " + std::to_string(call.Pos.Line) + ":" + std::to_string(call.Pos.Col));
  };
  // The optimiser may fold a call of a constant argument: here to a value the handler would not give.
  twice.OnOptimize = [&](TScrItem&, std::unique_ptr<TExpr> call) -> std::unique_ptr<TExpr> {
    log.push_back("optimise");
    // The handler owns the call and destroys it on returning, so the constant that replaces it
    // first takes over its type and position.
    TTypeSymbol* type = call->Typ;
    const TScriptPos pos = call->Pos;
    return std::make_unique<TConstExpr>(pos, type, TVariant(99));
  };
  TScrClass& counter = unit.AddClass("TCounter");
  counter.AddMethod("Next", {}, "Integer", [](TProgramInfo& info, TExternalObject*) { info.WriteResult(1); })
      .OnInitExpr = [&](TScrItem& sender, TExpr&) { log.push_back("method " + sender.Name); };

  const std::string script = "PrintLn(Twice(4));\nvar c: TCounter;\nc := TCounter.Create; PrintLn(c.Next);";
  EXPECT_EQ(RunIn(unit, script), "8\r\n1\r\n");
  // The unit's symbols are made (and told) before the script is read.
  EXPECT_EQ(log, (std::vector<std::string>{"symbol Twice=Twice", "call at 1:9", "method Next"}));
  // The second run makes the symbols again and logs them again, so the list must start empty.
  log.clear();
  // 99 instead of 8 proves that the handler of Twice never ran. Next has no OnOptimize, so its
  // call still gives 1.
  EXPECT_EQ(RunIn(unit, script, coOptimize), "99\r\n1\r\n");
  // The optimise entry comes after "method Next", although Twice stands on the first line: calls
  // are optimised only once the later statements have been compiled too.
  EXPECT_EQ(log, (std::vector<std::string>{"symbol Twice=Twice", "call at 1:9", "method Next", "optimise"}));
}

// F needs no handler, as only the compile-time message matters here. The empty pointer drops the
// call without a replacement, which has to be reported rather than put into the program.
TEST(DeclaredRoutineEvents, AnOptimiserThatGivesNoNodeIsACompileError) {
  TScrUnit unit("Events");
  unit.AddFunction("F", {}, "Integer", nullptr).OnOptimize = [](TScrItem&, std::unique_ptr<TExpr>) {
    return std::unique_ptr<TExpr>();
  };
  std::string messages;
  RunIn(unit, "PrintLn(F);", coOptimize, &messages);
  EXPECT_NE(messages.find("OnOptimize of \"F\" gave no expression"), std::string::npos) << messages;
}

// Host classes that publish properties.
class TLamp : public TExternalObject {
public:
  KV_HOST_CLASS(TLamp, TExternalObject)
  int Power = 60;
  bool On = false;
  std::string Label = "desk";
  // A borrowed pointer: the test aims it at a lamp on its own stack, and nothing here frees it.
  TLamp* Spare = nullptr;
};

class TColorLamp : public TLamp {
public:
  KV_HOST_CLASS(TColorLamp, TLamp)
  double Hue = 0.5;
};

// Both tests below call this, so publishing the same class twice in one process must do no harm.
// An entry gives name, kind, host type name, then getter and setter for plain values, then getter
// and setter for objects; Spare uses only the last pair, the others only the first.
void PublishLamps() {
  // The cast is unchecked: it holds because these accessors are called only for a TLamp or a
  // descendant of it.
  auto lamp = [](TExternalObject& obj) -> TLamp& { return static_cast<TLamp&>(obj); };
  PublishProperties(TLamp::StaticHostClass(),
                    {{"Power", TPublishedKind::Integer, "Longint", [=](TExternalObject& o) { return TVariant(lamp(o).Power); },
                      [=](TExternalObject& o, const TVariant& v) { lamp(o).Power = v.AsInteger(); }, nullptr, nullptr},
                     {"On", TPublishedKind::Boolean, "Boolean", [=](TExternalObject& o) { return TVariant(lamp(o).On); },
                      [=](TExternalObject& o, const TVariant& v) { lamp(o).On = v.AsBoolean(); }, nullptr, nullptr},
                     {"Label", TPublishedKind::String, "AnsiString",
                      [=](TExternalObject& o) { return TVariant(lamp(o).Label); }, nullptr, nullptr, nullptr},
                     {"Spare", TPublishedKind::Class, "TLamp", nullptr, nullptr,
                      [=](TExternalObject& o) -> TExternalObject* { return lamp(o).Spare; },
                      [=](TExternalObject& o, TExternalObject* v) { lamp(o).Spare = static_cast<TLamp*>(v); }},
                     // A type the script knows nothing of, and no kind to fall back on: left out.
                     {"Shape", TPublishedKind::Enumeration, "TLampShape", [](TExternalObject&) { return TVariant(0); }, nullptr, nullptr, nullptr}});
  // Only Hue is listed, since Power, On, Label and Spare reach a TColorLamp through its ancestor.
  PublishProperties(TColorLamp::StaticHostClass(),
                    {{"Hue", TPublishedKind::Float, "Double",
                      [](TExternalObject& o) { return TVariant(static_cast<TColorLamp&>(o).Hue); },
                      [](TExternalObject& o, const TVariant& v) { static_cast<TColorLamp&>(o).Hue = v.AsFloat(); }, nullptr,
                      nullptr}});
}

TEST(HostClassDeclaration, PublishedPropertiesBecomeScriptPropertiesOfTheirClass) {
  PublishLamps();
  TScrUnit unit("Lamps");
  unit.AddClassFromTypeInfo(&TLamp::StaticHostClass(), &TExternalObject::StaticHostClass());
  unit.AddClassFromTypeInfo(&TColorLamp::StaticHostClass(), &TLamp::StaticHostClass());
  // A null class is accepted and adds neither a class nor a forward, as the counts of two below
  // confirm.
  unit.AddClassFromTypeInfo(nullptr, nullptr);  // nothing
  ASSERT_EQ(unit.Classes.size(), 2u);
  const TScrClass& colour = *unit.Classes[1];
  EXPECT_EQ(colour.Ancestor, "TLamp");
  // The ancestor's properties stay with the ancestor's class.
  ASSERT_EQ(colour.Properties.size(), 1u);
  // The host type Double appears as the script's Float, and the accessor names are the property
  // name behind Get and Set.
  EXPECT_EQ(colour.Properties[0]->DisplayText(), "property Hue: Float read GetHue write SetHue;");
  std::vector<std::string> lampProperties;
  for (const auto& p : unit.Classes[0]->Properties) lampProperties.push_back(p->Name + ":" + p->DataType);
  // Longint becomes Integer and AnsiString becomes String, the order of publishing is kept, and
  // Shape is missing.
  EXPECT_EQ(lampProperties, (std::vector<std::string>{"Power:Integer", "On:Boolean", "Label:String", "Spare:TLamp"}));
  EXPECT_EQ(unit.Forwards.size(), 2u);

  // The script works on these very objects, not on copies, so they have to live until the last run
  // is over.
  TColorLamp lamp, spare;
  spare.Power = 25;
  unit.AddFunction("TheLamp", {}, "TColorLamp", [&](TProgramInfo& info) { info.WriteResult(info.WrapExternalObject(&lamp)); });
  unit.AddFunction("TheSpare", {}, "TColorLamp", [&](TProgramInfo& info) { info.WriteResult(info.WrapExternalObject(&spare)); });
  std::string messages;
  // The write to Label stands last, so the other statements have already run and printed when it
  // fails.
  const std::string output = RunIn(unit, R"(
    var l: TColorLamp;
    l := TheLamp;
    l.Power := l.Power + 40; l.On := True; l.Hue := 0.25; l.Spare := TheSpare;
    PrintLn(l.Label); PrintLn(l.Spare.Power); PrintLn(l.On);
    l.Label := 'hall';)", 0, &messages);
  EXPECT_EQ(output, "desk\r\n25\r\nTrue\r\n");
  // The default 60 plus the 40 added by the script.
  EXPECT_EQ(lamp.Power, 100);
  EXPECT_TRUE(lamp.On);
  EXPECT_EQ(lamp.Hue, 0.25);
  EXPECT_EQ(lamp.Spare, &spare);
  // A property without a setter says so; scripts cannot make such objects themselves.
  EXPECT_EQ(messages, "|Property \"Label\" is read-only");
  messages.clear();
  RunIn(unit, "var l: TColorLamp;\nl := TColorLamp.Create;", 0, &messages);
  EXPECT_EQ(messages, "|Cannot create dynamic class \"TColorLamp\". Must be obtained from supported objects.");
}

TEST(HostClassDeclaration, AClassDeclaredAgainKeepsItsItemAndMethods) {
  PublishLamps();
  TScrUnit unit("Lamps");
  // The class is made by hand before the type information is read, so the later call finds it by
  // name and completes it.
  TScrClass& own = unit.AddClass("TLamp");
  own.AddMethod("GetPower", {}, "Integer", [](TProgramInfo& info, TExternalObject*) { info.WriteResult(7); });
  unit.AddClassFromTypeInfo(&TLamp::StaticHostClass(), nullptr, nullptr, "TObject");
  ASSERT_EQ(unit.Classes.size(), 1u);
  EXPECT_TRUE(unit.Forwards.empty());
  // Its own getter stays (no setter is added beside it); the other properties get both.
  std::vector<std::string> methods;
  for (const auto& m : own.Methods) methods.push_back(m->Name);
  // Label has a SetLabel although it was published without a setter, which is why writing to it
  // fails only when the script runs. SetPower is missing because GetPower was already there.
  EXPECT_EQ(methods, (std::vector<std::string>{"GetPower", "GetOn", "SetOn", "GetLabel", "SetLabel", "GetSpare",
                                               "SetSpare"}));
}

}  // namespace
}  // namespace kv
