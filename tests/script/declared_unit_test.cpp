// Units declared in C++: declarations in any order, the messages of broken ones, variables,
// instances, enumerations and shared symbols.
#include <gtest/gtest.h>

#include <functional>

#include "script/compiler.h"
#include "script/script_engine.h"
#include "script/script_unit.h"

namespace kv {
namespace {

// What one script run leaves behind, copied out so that it outlives the program. The tests compare
// both strings whole, so an empty Messages means that neither compiling nor running reported
// anything.
struct TRun {
  std::string Output;
  std::string Messages;  // bare texts, "|" before each
};

// Compiles and runs in one go. Execute is called even when compiling failed: it then adds "Can't
// execute!" to the list, which is why the expected messages of broken scripts end with that text.
// The program is destroyed on return, while the units in the configuration belong to the caller.
TRun RunIn(TConfiguration& config, const std::string& text) {
  auto prog = TScrCompiler().Compile(text, config);
  prog->Execute();
  // The result pointer is checked because a program that did not run may have none; its output
  // then reads as empty.
  TRun run{prog->Result() ? prog->Result()->Text : "", ""};
  for (int i = 0; i < prog->Msgs.Count(); ++i) run.Messages += "|" + prog->Msgs.Msgs(i).Text;
  return run;
}

// Runs with a configuration of its own, so nothing carries over between calls. The units are
// appended to those a new configuration already holds, and only their pointers are stored: the
// caller keeps them alive for the call.
TRun RunWith(const std::vector<IUnitSource*>& units, const std::string& text) {
  TConfiguration config;
  for (IUnitSource* u : units) config.Units.push_back(u);
  return RunIn(config, text);
}

TEST(DeclaredUnit, DeclarationsMayUseTypesDeclaredLater) {
  TScrUnit unit("Shapes");
  unit.AddFunction("Area", {{"R", "TRect"}}, "Integer", [](TProgramInfo& info) {
    // Record fields are reached by position, in the order they were declared: 0 is W and 1 is H.
    TData r = info.ReadVarData("R");
    info.WriteResult(r.at(0).AsInteger() * r.at(1).AsInteger());
  });
  // Area above already names TRect, and TRect names TSize, which is added after it. Names must
  // therefore be resolved when the unit is built, not when an item is added.
  unit.AddRecord("TRect", {{"W", "TSize"}, {"H", "TSize"}});
  unit.AddSynonym("TSize", "Integer");
  // An element without a value of its own takes the one after its predecessor: A is 0, B is set to
  // 5, C becomes 6.
  unit.AddEnumeration("TLetter", {{"A"}, {"B", true, 5}, {"C"}});
  unit.AddConstant("Answer", "TSize", 42);
  unit.AddForward("TNode");
  unit.AddClass("TNode").AddField("Next", "TNode");
  // A routine may be declared without a handler; the script calls it last, and the run must still
  // report nothing.
  unit.AddProcedure("Nothing", {}, nullptr);
  TRun run = RunWith({&unit}, R"(
    var r: TRect; var l: TLetter; var n: TNode;
    r.W := 6; r.H := 7; Print(Area(r));
    l := C; Print(A); Print(B); Print(l); Print(Answer);
    n := TNode.Create; n.Next := n; n.Next := nil; Nothing)");
  EXPECT_EQ(run.Messages, "");
  // The pieces are 42 from Area (6 * 7), 0 for A, 5 for B, 6 for l, which holds C, and 42 for
  // Answer. The two literals join into one string.
  EXPECT_EQ(run.Output, "42056" "42");
}

// Each message is a path from the unit through the item, and for a property also its class, to the
// reason.
TEST(DeclaredUnit, BrokenDeclarationsNameTheUnitTheItemAndTheReason) {
  struct TCase {
    std::function<void(TScrUnit&)> declare;
    std::string message;
  };
  // In the first case TA needs TB, whose field needs TA again, so the error is reported on TB and
  // names TA. The pairs "X" and "x", and "A" and "a", collide because names are compared without
  // regard to case.
  const TCase cases[] = {
      {[](TScrUnit& u) { u.AddRecord("TA", {{"B", "TB"}}), u.AddRecord("TB", {{"A", "TA"}}); },
       "TScrUnit: \"U\" -- TScrRecord: \"TB\" -- Circular reference to symbol \"TA\""},
      {[](TScrUnit& u) { u.AddConstant("", "Integer", 1); }, "TScrUnit: \"U\" -- TScrConstant: \"\" -- Name property mustn't be empty!"},
      {[](TScrUnit& u) { u.AddConstant("X", "Integer", 1), u.AddConstant("x", "Integer", 2); },
       "TScrUnit: \"U\" -- TScrConstant: \"x\" -- Name \"x\" already exists!"},
      {[](TScrUnit& u) { u.AddVariable("V", "TNone"); }, "TScrUnit: \"U\" -- TScrGlobal: \"V\" -- DataType \"TNone\" not found"},
      {[](TScrUnit& u) { u.AddStaticArray("TA", "Integer", 3, 1); },
       "TScrUnit: \"U\" -- TScrArray: \"TA\" -- LowBound is higher than HighBound"},
      {[](TScrUnit& u) { u.AddProcedure("P", {{"A", "Integer"}, {"a", "String"}}, nullptr); },
       "TScrUnit: \"U\" -- TScrFunction: \"P\" -- Parameter name \"a\" already exists"},
      {[](TScrUnit& u) { u.AddClass("TC", "TMissing"); }, "TScrUnit: \"U\" -- TScrClass: \"TC\" -- Superclass \"TMissing\" not found"},
      {[](TScrUnit& u) { u.AddClass("TC"), u.AddClass("TC"); }, "TScrUnit: \"U\" -- TScrClass: \"TC\" -- Class already defined"},
      {[](TScrUnit& u) { u.AddArray("TC", "Integer"), u.AddClass("TC"); },
       "TScrUnit: \"U\" -- TScrClass: \"TC\" -- The class \"TC\" is already used for another symbol TC"},
      {[](TScrUnit& u) { u.AddClass("TC").AddProperty("P", "Integer", "GetP"); },
       "TScrUnit: \"U\" -- TScrClass: \"TC\" -- TScrProperty: \"P\" -- ReadAccess \"GetP\" not found"},
      {[](TScrUnit& u) { u.AddInstance("I", "Integer"); },
       "TScrUnit: \"U\" -- TScrInstance: \"I\" -- AutoInstantiate is true but DataType \"Integer\" isn't a class"},
  };
  for (const TCase& c : cases) {
    // A new unit for each case keeps the broken declarations apart. The script is empty, so the
    // messages can come only from the unit.
    TScrUnit unit("U");
    c.declare(unit);
    EXPECT_EQ(RunWith({&unit}, "").Messages, "|" + c.message + "|Script compiled with errors. Can't execute!");
  }
}

TEST(DeclaredUnit, VariablesReadAndWriteThroughTheirEventsOrKeepTheirValue) {
  TScrUnit unit("Vars");
  int hostValue = 10;
  // Without events the variable keeps its value itself, and an Integer starts at 0.
  unit.AddVariable("Kept", "Integer");
  // The value lives in hostValue: a read calls the first event and a write the second. Both
  // capture it by reference, so it must outlive every run that uses the unit.
  unit.AddVariable("Host", "Integer", [&](TVariant& v, TProgram*) { v = hostValue; }, [&](const TVariant& v) { hostValue = v.AsInteger(); });
  unit.AddVariable("ReadOnly", "String", [](TVariant& v, TProgram*) { v = "ro"; });
  // Kept prints 0 and then 7, Host prints 10 + 5 = 15, and ReadOnly prints "ro".
  EXPECT_EQ(RunWith({&unit}, "Print(Kept); Kept := 7; Print(Kept); Host := Host + 5; Print(Host); Print(ReadOnly)").Output,
            "0715ro");
  EXPECT_EQ(hostValue, 15);
  // A variable with a read event but no write event can't be assigned to. The compiler already
  // rejects this, so the script never runs.
  EXPECT_EQ(RunWith({&unit}, "ReadOnly := 'x'").Messages,
            "|Can't assign a value to the left-side argument!|Script compiled with errors. Can't execute!");
}

// A host object that counts itself in a counter of the test, which makes its creation and
// destruction visible from outside.
class TGame : public TExternalObject {
public:
  KV_HOST_CLASS(TGame, TExternalObject)
  explicit TGame(int* alive) : alive_(alive) { ++*alive_; }
  ~TGame() override { --*alive_; }

private:
  // Borrowed: the counter must outlive the object, whose destructor still writes to it.
  int* alive_;
};

TEST(DeclaredUnit, AnInstanceIsMadeOnceAndItsHostObjectFreedWithItUnlessTheHostOwnsIt) {
  int alive = 0, made = 0;
  for (bool hostOwned : {false, true}) {
    SCOPED_TRACE(hostOwned);
    // Declared outside the inner block, so that a host-owned object is still alive when the unit
    // and its tables are gone, and is freed only at the end of the round.
    std::unique_ptr<TGame> keep;
    {
      TScrUnit unit("Globals");
      TScrClass& game = unit.AddClass("TGame");
      // The handler returns -1 when the instance has no host object, which tells Bare from Game in
      // the output.
      game.AddMethod("Made", {}, "Integer", [&](TProgramInfo& info, TExternalObject* obj) { info.WriteResult(obj ? made : -1); });
      TScrInstance& instance = unit.AddInstance("Game", "TGame", [&](TExternalObject*& obj) {
        ++made;
        auto* g = new TGame(&alive);
        // In the host-owned round both keep and the instance hold this pointer. The flag leaves
        // the deletion to keep; without it the object would be freed twice, as
        // AutoDestroyExternalObject is set.
        g->HostOwned = hostOwned;
        if (hostOwned) keep.reset(g);
        obj = g;
      });
      instance.AutoDestroyExternalObject = true;
      // No event supplies a host object here, so Made receives a null pointer.
      unit.AddInstance("Bare", "TGame");
      unit.StaticSymbols = true;  // the instance lives with the shared table, across programs
      TConfiguration config;
      config.Units.push_back(&unit);
      TRun first = RunIn(config, "Print(Game = Game); Print(Game.Made); Print(Bare.Made); Print(Bare = Bare)");
      // The first round expects "True1-1True" and the second "True2-1True". Comparing an instance
      // with itself shows that two reads of the name give the same object.
      EXPECT_EQ(first.Output, "True" + std::to_string(made) + "-1True");
      EXPECT_EQ(RunIn(config, "Print(Game.Made)").Output, std::to_string(made));
      // Two programs have run, yet one object exists. The printed number alone would not show a
      // second creation, since it follows the counter; this count and the total of made after the
      // loop do.
      EXPECT_EQ(alive, 1);
    }
    // The unit and the configuration have just gone out of scope: the object went with them unless
    // the host owns it.
    EXPECT_EQ(alive, hostOwned ? 1 : 0);
  }
  // One creation for each of the two rounds, however many programs ran in them.
  EXPECT_EQ(made, 2);
  EXPECT_EQ(alive, 0);
}

TEST(DeclaredUnit, DependenciesLinkTablesAndStaticSymbolsAreBuiltOnce) {
  TScrUnit base("Base"), user("User");
  base.AddRecord("TPair", {{"A", "Integer"}, {"B", "Integer"}});
  base.StaticSymbols = true;
  user.DependencyNames = {"Base"};
  user.AddFunction("First", {{"P", "TPair"}}, "Integer",
                   [](TProgramInfo& info) { info.WriteResult(info.Vars("P")->Member("A")->Value()); });
  const char* script = "var p: TPair; p.A := 3; Print(First(p))";
  TConfiguration config;
  // Keeps the unit a new configuration starts with and lists User before Base, so the right build
  // order can come only from the dependency and not from the list.
  config.Units = {config.Units[0], &user, &base};
  auto first = TScrCompiler().Compile(script, config);
  auto second = TScrCompiler().Compile(script, config);
  ASSERT_EQ(first->Msgs.Count(), 0) << first->Msgs.Msgs(0).Text;
  // Gives the symbol table a program holds for a unit. Comparing the pointers tells a shared table
  // from a rebuilt one; both programs are alive at that point, so one address can't have been used
  // twice.
  auto unitOf = [](TProgram& p, const char* name) { return dynamic_cast<TUnitSymbol*>(p.RootTable->LookupOwn(name))->Table; };
  // Base has static symbols and is shared by both programs, while User is built anew for each,
  // although it depends on a shared unit.
  EXPECT_EQ(unitOf(*first, "Base"), unitOf(*second, "Base"));
  EXPECT_NE(unitOf(*first, "User"), unitOf(*second, "User"));
  first->Execute();
  EXPECT_EQ(first->Result()->Text, "3");

  // Dependencies are read at each compilation, so the same unit objects can be changed and
  // compiled again.
  user.DependencyNames = {"Missing"};
  EXPECT_EQ(RunWith({&user}, "").Messages,
            "|Unit \"Missing\" referenced in unit \"User\" not found|Script compiled with errors. Can't execute!");
  // Base now needs User and User needs Base, which leaves no unit that could be built first.
  base.DependencyNames = {"User"};
  user.DependencyNames = {"Base"};
  EXPECT_EQ(RunWith({&user, &base}, "").Messages,
            "|Circular referencing units detected!|Script compiled with errors. Can't execute!");
}

// The order the units are built in follows their names and dependencies as they are at each
// compilation, also when they change between two compilations of one configuration.
TEST(DeclaredUnit, TheUnitOrderFollowsNamesAndDependenciesChangedBetweenCompilations) {
  TScrUnit base("Base"), user("User");
  base.AddConstant("Answer", "Integer", 42);
  TConfiguration config;
  config.Units = {config.Units[0], &user, &base};
  const std::string failed = "|Script compiled with errors. Can't execute!";
  // The steps build on each other and must stay in this order. User needs "Base" from the second
  // step on: renaming the unit to "Other" breaks the link, "BASE" restores it because case does
  // not count, and the last step closes a cycle through it.
  const struct {
    const char* change;
    std::function<void()> apply;
    std::string messages;
  } steps[] = {
      {"as listed", [] {}, ""},
      {"user needs base", [&] { user.DependencyNames = {"Base"}; }, ""},
      {"base renamed", [&] { base.SetUnitName("Other"); }, "|Unit \"Base\" referenced in unit \"User\" not found" + failed},
      {"named again in other letters", [&] { base.SetUnitName("BASE"); }, ""},
      {"base needs user", [&] { base.DependencyNames = {"User"}; }, "|Circular referencing units detected!" + failed},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.change);
    step.apply();
    TRun run = RunIn(config, "Print(Answer)");
    EXPECT_EQ(run.Messages, step.messages);
    // The constant is found without naming its unit; when compiling fails, nothing is printed.
    EXPECT_EQ(run.Output, step.messages.empty() ? "42" : "");
  }
}

// The unit "Internal", the engine's own unit and static units are built once and shared; a new
// registration, another result type or a rebuilt dependency gives later programs new tables, and
// a program compiled before keeps its own.
TEST(DeclaredUnit, UnchangedUnitTablesAreSharedAcrossCompilations) {
  TScriptEngine engine;
  TScrUnit game("Game");
  // Makes Game depend on a shared unit, so that a rebuild of "Internal" has to reach it as well.
  game.DependencyNames = {"Internal"};
  game.AddFunction("Twice", {{"N", "Integer"}}, "Integer",
                   [](TProgramInfo& info) { info.WriteResult(2 * info.ReadVarValue("N").AsInteger()); });
  game.StaticSymbols = true;
  game.Script.Set(&engine);
  auto tableOf = [](TProgram& p, const char* unit) { return dynamic_cast<TUnitSymbol*>(p.RootTable->LookupOwn(unit))->Table; };
  auto first = engine.Compile("PrintLn(Twice(2))");
  auto second = engine.Compile("PrintLn(Twice(3))");
  for (const char* unit : {"Internal", "Default", "Game"}) EXPECT_EQ(tableOf(*first, unit), tableOf(*second, unit)) << unit;

  // The new function changes "Internal", and Game has to follow as its dependent. The other result
  // type set below concerns the engine's own unit.
  RegisterInternalFunction("SharedTableProbe", {}, "Integer", [](TProgramInfo& info) { info.WriteResult(7); });
  TScrDefaultResultType otherResult;
  engine.Config.SetResultType(&otherResult);
  auto third = engine.Compile("PrintLn(Twice(SharedTableProbe))");
  ASSERT_EQ(third->Msgs.Count(), 0) << third->Msgs.Msgs(0).Text;
  // The first program still holds its tables, so a new table can't have the address of an old one.
  for (const char* unit : {"Internal", "Default", "Game"}) EXPECT_NE(tableOf(*first, unit), tableOf(*third, unit)) << unit;
  third->Execute();
  EXPECT_EQ(third->Result()->Text, "14\r\n");
  // With the second program gone, the first is the last user of the old tables and must still run
  // on them: Twice(2) prints 4.
  second.reset();
  first->Execute();
  EXPECT_EQ(first->Result()->Text, "4\r\n");
  EXPECT_EQ(first->Msgs.Count(), 0);
}

// A handler of a shared unit that reads a script global finds the global of the program that
// calls it, also after another program's global of that name has gone.
TEST(DeclaredUnit, AHandlerOfASharedUnitReadsTheCallingProgramsGlobals) {
  TScrUnit unit("Probe");
  // The handler looks the global up by name when it is called; the unit itself declares no such
  // variable.
  unit.AddFunction("Counter", {}, "Variant", [](TProgramInfo& info) { info.WriteResult(info.ReadVarValue("TheCounter")); });
  unit.StaticSymbols = true;
  TConfiguration config;
  config.Units.push_back(&unit);
  // The variable pad makes TheCounter the second global here, while it is the first in the next
  // program, where it also has another type. A place or type remembered from this program would
  // therefore show in the output.
  auto first = TScrCompiler().Compile("var pad: String = 'x'; var TheCounter: Integer = 5; Print(Counter)", config);
  first->Execute();
  EXPECT_EQ(first->Result()->Text, "5");
  // Frees the first program before the next is compiled, so that anything the shared unit kept of
  // its globals would be stale.
  first.reset();
  TRun second = RunIn(config, "var TheCounter: String = 'second'; Print(Counter); Print(Counter)");
  EXPECT_EQ(second.Output, "secondsecond");
  EXPECT_EQ(second.Messages, "");
}

// The captions a declarations editor shows, one item of each kind.
TEST(DeclaredUnit, EachItemHasTheCaptionOfItsDeclaration) {
  TScrUnit u("U");
  // The fourth member says whether there is a default at all. V therefore shows "= Unassigned",
  // while P, which has none, shows nothing. Strings appear in quotes and a date as a number with
  // six decimals.
  TScrParams params{{"A", "Integer"},
                    {"S", "String", TParamMode::Var},
                    {"P", "TPoint", TParamMode::Const},
                    {"N", "Integer", TParamMode::Value, true, TVariant(1)},
                    {"T", "String", TParamMode::Value, true, TVariant("x")},
                    {"V", "Variant", TParamMode::Value, true, TVariant()},
                    {"D", "DateTime", TParamMode::Value, true, TVariant::DateTime(2.5)}};
  TScrClass& c = u.AddClass("TBox");
  TScrProperty& items = c.AddProperty("Items", "String", "GetItem", "SetItem");
  items.Parameters = {{"I", "Integer"}};
  c.SetDefaultProperty(items, true);
  TScrProperty& flag = c.AddProperty("Flag", "Boolean", "GetFlag");
  flag.IndexType = "Integer";
  flag.IndexValue = TVariant(3);
  TScrMethod& method = c.AddMethod("Size", {}, "Integer", nullptr);
  // Captions are made from the declarations alone, and nothing is compiled: TPoint is named by a
  // parameter before it is added, and routines have no handlers. The table keeps pointers to the
  // items, so these must stay in place while more are added.
  const std::pair<const TScrItem*, const char*> cases[] = {
      {&u.AddFunction("All", params, "Integer", nullptr),
       "function All(A : Integer; var S : String; const P : TPoint; N : Integer = 1; T : String = 'x'; "
       "V : Variant = Unassigned; D : DateTime = DateTime(2.500000)) : Integer;"},
      {&u.AddProcedure("Stop", {}, nullptr), "procedure Stop;"},
      {&method, "function Size : Integer;"},
      {&c.AddClassMethod("Make", {{"X", "Integer"}}, "", nullptr), "class procedure Make(X : Integer);"},
      {&c.AddClassMethod("Count", {}, "Integer", nullptr), "class function Count : Integer;"},
      {&c.AddConstructor("Create", {{"X", "Integer"}}, nullptr), "constructor Create(X : Integer);"},
      {&c.AddField("FSize", "Integer"), "FSize : Integer"},
      {&items, "property Items[I : Integer]: String read GetItem write SetItem; default;"},
      {&flag, "property Flag: Boolean index 3 read GetFlag;"},
      {&c, "TBox (TObject)"},
      {&u.AddClass("TBig", "TBox"), "TBig (TBox)"},
      {&u.AddForward("TBox"), "type TBox = class;"},
      {&u.AddRecord("TPoint", {{"X", "Integer"}}), "Record TPoint"},
      {&u.AddArray("TList", "Integer"), "TList = array of Integer"},
      {&u.AddStaticArray("TRow", "Float", 1, 3), "TRow = array [1 .. 3] of Float"},
      {&u.AddEnumeration("TKind", {{"kA"}, {"kB", true, 5}, {"kC"}}), "TKind = (kA, kB = 5, kC)"},
      {&u.AddSynonym("TCount", "Integer"), "TCount : Integer"},
      {&u.AddConstant("Limit", "String", TVariant("top")), "const Limit: String = 'top'"},
      {&u.AddVariable("Score", "Integer"), "Score : Integer"},
      {&u.AddInstance("Box", "TBox"), "Box : TBox"},
  };
  for (const auto& [item, text] : cases) EXPECT_EQ(item->DisplayText(), text) << item->ClassName();
  // The caption follows the kind at the time of the call. Kind is set directly here, so the result
  // type stays "Integer", but a destructor does not show it.
  method.Kind = TMethodKind::mkDestructor;
  EXPECT_EQ(method.DisplayText(), "destructor Size;");
}

// The setters keep each item consistent: what a setting reads back after each change.
TEST(DeclaredUnit, SettersKeepTheItemsConsistent) {
  TScrParam p{"P", "Integer"};
  // Setting a value also turns the flag on.
  p.SetDefaultValue(TVariant(4));
  EXPECT_TRUE(p.HasDefaultValue);
  p.SetMode(TParamMode::Var);  // a var parameter has no default
  EXPECT_FALSE(p.HasDefaultValue);
  // On a var parameter neither setting a value nor asking for the flag brings the default back;
  // once the mode is Const, the flag can be set again.
  p.SetDefaultValue(TVariant(5));
  p.SetHasDefaultValue(true);
  EXPECT_FALSE(p.HasDefaultValue);
  p.SetMode(TParamMode::Const);
  p.SetHasDefaultValue(true);
  EXPECT_TRUE(p.HasDefaultValue);

  // A result type turns a procedure into a function and an empty one does the reverse, with class
  // methods staying class methods. Constructors and destructors keep their kind either way.
  const std::tuple<TMethodKind, const char*, TMethodKind> kinds[] = {
      {TMethodKind::mkProcedure, "Integer", TMethodKind::mkFunction},
      {TMethodKind::mkFunction, "", TMethodKind::mkProcedure},
      {TMethodKind::mkClassProcedure, "Integer", TMethodKind::mkClassFunction},
      {TMethodKind::mkClassFunction, "", TMethodKind::mkClassProcedure},
      {TMethodKind::mkConstructor, "Integer", TMethodKind::mkConstructor},
      {TMethodKind::mkDestructor, "", TMethodKind::mkDestructor},
  };
  for (const auto& [before, result, after] : kinds) {
    TScrMethod m;
    m.Kind = before;
    m.SetResultType(result);
    EXPECT_EQ(m.Kind, after) << result;
  }

  TScrArray a;
  EXPECT_TRUE(a.IsDynamic());
  // A dynamic array that becomes static gets the bounds 0 and 0, which is one element.
  a.SetIsDynamic(false);
  EXPECT_EQ(std::make_pair(a.LowBound, a.HighBound), std::make_pair(0, 0));
  a.LowBound = 2, a.HighBound = 5;
  a.SetIsDynamic(false);  // a static array keeps its bounds
  EXPECT_EQ(std::make_pair(a.LowBound, a.HighBound), std::make_pair(2, 5));
  a.SetIsDynamic(true);
  EXPECT_TRUE(a.IsDynamic());
  // Going back to dynamic drops the bounds 2 and 5 for 0 and -1, a range without elements.
  EXPECT_EQ(std::make_pair(a.LowBound, a.HighBound), std::make_pair(0, -1));

  TScrElement e{"kB"};
  e.SetUserDefValue(5);
  EXPECT_TRUE(e.IsUserDef);
  // Clearing the flag also resets the value, so no old 5 is left behind.
  e.SetIsUserDef(false);
  EXPECT_EQ(e.UserDefValue, 0);

  TScrClass c;
  TScrProperty& plain = c.AddProperty("Size", "Integer", "FSize");
  TScrProperty& first = c.AddProperty("Items", "String", "GetItem");
  TScrProperty& second = c.AddProperty("Names", "String", "GetName");
  first.Parameters = second.Parameters = {{"I", "Integer"}};
  c.SetDefaultProperty(plain, true);  // needs index parameters
  EXPECT_FALSE(plain.IsDefaultProperty());
  c.SetDefaultProperty(first, true);
  // A class has one default property at most: choosing the second withdraws the first.
  c.SetDefaultProperty(second, true);
  EXPECT_FALSE(first.IsDefaultProperty());
  EXPECT_TRUE(second.IsDefaultProperty());
}

}  // namespace
}  // namespace kv
