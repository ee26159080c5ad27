// Host routines declared in a unit: arguments and results by name, var parameters, the messages a
// handler gets, call-backs into script code, wrapped host objects and value views.
#include <gtest/gtest.h>

#include "script/compiler.h"
#include "script/script_unit.h"

namespace kv {
namespace {

// What a run printed, then its messages (bare texts, one per line).
std::string RunScript(TScrUnit& unit, const std::string& text) {
  TConfiguration config;
  config.Units.push_back(&unit);
  auto prog = TScrCompiler().Compile(text, config);
  prog->Execute();
  std::string out = prog->Result()->Text;
  // A run that prints nothing and fails gives just "|" and the message, the form in which the
  // tables below expect errors.
  for (int i = 0; i < prog->Msgs.Count(); ++i) out += "|" + prog->Msgs.Msgs(i).Text;
  return out;
}

// A host class with one subclass that scripts know only by its ancestor.
class TThing : public TExternalObject {
public:
  KV_HOST_CLASS(TThing, TExternalObject)
  explicit TThing(int value = 0) : Value(value) {}
  int Value;
};
class TSpecialThing : public TThing {
public:
  KV_HOST_CLASS(TSpecialThing, TThing)
  using TThing::TThing;
};

// The unit is filled anew for each test, so a routine that one test adds, such as SetGlobals, does
// not reach the others.
class HostInterface : public ::testing::Test {
protected:
  void SetUp() override {
    unit_.AddFunction("Add", {{"A", "Integer"}, {"B", "Integer"}}, "Integer", [](TProgramInfo& info) {
      // The parameter is declared as "A" and read as "a": names are found in any case.
      info.WriteResult(info.ReadVarValue("a").AsInteger() + info.ReadVarValue("B").AsInteger());
    });
    // A var parameter writes through; a value parameter only changes the handler's copy.
    unit_.AddProcedure("Bump", {{"V", "Integer", TParamMode::Var}, {"C", "Integer"}}, [](TProgramInfo& info) {
      // Called with v = 1 and c = 5 the script then prints "25": V came back as 2, while the 99
      // written to C was lost with the copy.
      info.WriteVarValue("V", info.ReadVarValue("V").AsInteger() + 1);
      info.WriteVarValue("C", 99);
    });
    // The last two values make the parameter optional with the default "you". AddText adds no line
    // end, so two calls run together as "hi youhi Ann".
    unit_.AddProcedure("Greet", {{"Name", "String", TParamMode::Value, true, TVariant("you")}},
                       [](TProgramInfo& info) { info.CallerProgram->Result()->AddText("hi " + info.ReadVarValue("Name").AsString()); });
    unit_.AddRecord("TPoint", {{"X", "Integer"}, {"Y", "Integer"}});
    unit_.AddFunction("SumPoint", {{"P", "TPoint"}}, "Integer", [](TProgramInfo& info) {
      // A record is read as data, its fields lying in the order of their declaration: X at 0 and Y
      // at 1, so 4 and 2 give 42.
      TData p = info.ReadVarData("P");
      info.WriteResult(p.at(0).AsInteger() * 10 + p.at(1).AsInteger());
    });
    // Reading a record as a single value is the mistake under test; it raises an error before any
    // result is written.
    unit_.AddFunction("PointValue", {{"P", "TPoint"}}, "Integer",
                      [](TProgramInfo& info) { info.WriteResult(info.ReadVarValue("P")); });
    // A procedure has no Result variable, so this write fails by that name.
    unit_.AddProcedure("Proc", {}, [](TProgramInfo& info) { info.WriteResult(1); });
    unit_.AddFunction("CallBack", {{"Name", "String"}, {"N", "Integer"}}, "Variant", [](TProgramInfo& info) {
      // N sets how many arguments are passed, each of them 3. Twice takes one, so N = 1 gives 6, N
      // = 2 is too many and N = 0 too few.
      std::vector<TVariant> args(info.ReadVarValue("N").AsInteger(), TVariant(3));
      IInfo result = info.Func(info.ReadVarValue("Name").AsString())->Call(args);
      // Calling a script procedure gives an empty result, which has to be tested before its value
      // is read.
      info.WriteResult(result ? result->Value() : TVariant("none"));
    });
    unit_.AddFunction("SumArray", {{"A", "TInts"}}, "Integer", [](TProgramInfo& info) {
      IInfo a = info.Vars("A");
      int sum = 0;
      // Elements count from 0 and the length is read once, so an empty array skips the loop and
      // sums to 0. The script's two sums, 42 and 0, print as "420".
      for (int i = 0, n = a->Member("length")->Value().AsInteger(); i < n; ++i) sum += a->Element({i})->Value().AsInteger();
      info.WriteResult(sum);
    });
    // SumArray names this type before it is declared; the order of declarations within a unit does
    // not matter here.
    unit_.AddArray("TInts", "Integer");
    // Reads its parameters in an order that changes from call to call.
    unit_.AddFunction("Pick", {{"A", "Integer"}, {"B", "Integer"}, {"Swap", "Boolean"}}, "Integer", [](TProgramInfo& info) {
      int a = 0, b = 0;
      // For i from 1 to 4 with B = 5 the calls give 15, 25, 35 and 45, joined to 15253545. Were a
      // name's place remembered by the order of the reads instead of by the name, the swapped
      // calls would give 52 and 54.
      if (info.ReadVarValue("Swap").AsBoolean()) {
        b = info.ReadVarValue("B").AsInteger();
        a = info.ReadVarValue("A").AsInteger();
      } else {
        a = info.ReadVarValue("A").AsInteger();
        b = info.ReadVarValue("B").AsInteger();
      }
      info.WriteResult(a * 10 + b);
    });
  }
  TScrUnit unit_{"Host"};
};

TEST_F(HostInterface, HandlersReadArgumentsByNameAndWriteTheirResults) {
  const std::pair<const char*, const char*> cases[] = {
      {"Print(Add(2, 40))", "42"},
      {"var v, c: Integer; v := 1; c := 5; Bump(v, c); Print(v); Print(c)", "25"},
      {"Greet; Greet('Ann')", "hi youhi Ann"},
      {"var p: TPoint; p.X := 4; p.Y := 2; Print(SumPoint(p))", "42"},
      {"var a: TInts; a := [1, 2, 39]; Print(SumArray(a)); Print(SumArray([]))", "420"},
      {"function Twice(x: Integer): Integer; begin Result := 2 * x; end; Print(CallBack('Twice', 1))", "6"},
      {"procedure Nothing(x: Integer); begin end; Print(CallBack('Nothing', 1))", "none"},
      // One call site, the names asked for in another order each time.
      {"var i, s: Integer; for i := 1 to 4 do s := s * 100 + Pick(i, 5, i mod 2 = 0); Print(s)", "15253545"},
  };
  for (auto [script, expected] : cases) EXPECT_EQ(RunScript(unit_, script), expected) << script;
}

// An error raised inside a handler does not escape Execute: it ends up among the program's
// messages, where the script's author sees it.
TEST_F(HostInterface, HandlerMistakesBecomeRunTimeErrorsWithTheirTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {"var p: TPoint; Print(PointValue(p))", "|To read a value of complex type \"TPoint\" use .Data!"},
      {"Proc", "|Variable \"Result\" not found"},
      {"function Twice(x: Integer): Integer; begin Result := 2 * x; end; Print(CallBack('Twice', 2))",
       "|Too many arguments!"},
      {"function Twice(x: Integer): Integer; begin Result := 2 * x; end; Print(CallBack('Twice', 0))",
       "|More arguments expected!"},
      {"Print(CallBack('Missing', 0))", "|Function/Method \"Missing\" not found"},
      {"Print(CallBack('TPoint', 0))", "|.Func[] can't handle this symbol: \"TPoint\". Use .Vars[] instead"},
  };
  for (auto [script, expected] : cases) EXPECT_EQ(RunScript(unit_, script), expected) << script;
}

// A handler that writes a global Integer or Float variable a value of the other type leaves it
// holding its own type, as an assignment would: the optimised program reads such variables
// without a type test. A handler's own parameters keep what it writes.
TEST_F(HostInterface, HandlerWritesToGlobalsConvertToTheirTypes) {
  unit_.AddProcedure("SetGlobals", {}, [](TProgramInfo& info) {
    // Three ways of writing, each with a value of the wrong type: g becomes 4.0, h becomes 3.0 and
    // n takes 2.5 as 2.
    info.WriteVarValue("G", 4);
    info.Vars("H")->SetValue(3);
    info.Vars("N")->SetData({TVariant(2.5)});
  });
  const char* script =
      "var g, h: Float; var n: Integer; g := 1.5; h := 1.5; n := 1; SetGlobals;"
      "Print(g * 2.0 + h * h); Print(' '); Print(n * 3); var v, c: Integer; v := 1; Bump(v, c); Print(v)";
  // 4 * 2 + 3 * 3 is 17, then come the space, n * 3 = 6, and v raised to 2 by Bump: "17 62" with
  // the optimiser and without.
  for (unsigned options : {0u, unsigned(coOptimize)}) {
    TConfiguration config;
    config.CompilerOptions = options;
    config.Units.push_back(&unit_);
    auto prog = TScrCompiler().Compile(script, config);
    prog->Execute();
    EXPECT_EQ(prog->Result()->Text, "17 62") << options;
    EXPECT_EQ(prog->Msgs.Count(), 0) << options;
  }
}

TEST(ArrayValues, EachEvaluationOfAnArrayConstantMakesItsOwnArray) {
  TScrUnit unit("Host");
  // The rows print 012; one array reused for every [i] would leave all three showing the last
  // value. Likewise a[0] must still be 1 after the second Make, b[1] is 2, and the last line
  // prints 7.
  EXPECT_EQ(RunScript(unit, R"(
    type TRow = array of Integer;
    var rows: array of TRow; var i: Integer;
    function Make(n: Integer): TRow; begin Result := [n, n]; end;
    var a, b: TRow;
    rows := [[0], [0], [0]];
    for i := 0 to 2 do rows[i] := [i];
    for i := 0 to 2 do Print(rows[i][0]);
    a := Make(1); b := Make(2); Print(a[0]); Print(b[1]);
    a[0] := 7; b := a; Print(b[0]))"),
            "012127");
}

class HostObjects : public ::testing::Test {
protected:
  void SetUp() override {
    TScrClass& thing = unit_.AddClass("TThing");
    thing.AddConstructor("Create", {{"V", "Integer"}}, nullptr, [this](TProgramInfo& info, TExternalObject*& obj) {
      // The fixture owns what a script creates and the script object gets a bare pointer. Growing
      // the vector moves only the owning pointers, so the address handed out stays valid until
      // FreeAll.
      owned_.push_back(std::make_unique<TThing>(info.ReadVarValue("V").AsInteger()));
      obj = owned_.back().get();
    });
    thing.AddMethod("GetValue", {}, "Integer", [](TProgramInfo& info, TExternalObject* obj) {
      info.WriteResult(static_cast<TThing*>(obj)->Value);
    });
    thing.AddProperty("Value", "Integer", "GetValue");
    // Tag lives in the script object alone; TThing has no such member.
    thing.AddField("Tag", "String");
    thing.AddMethod("Describe", {}, "String", [](TProgramInfo& info, TExternalObject*) {
      // A field of the object is read by its plain name, while the property goes through Self and
      // so calls GetValue.
      info.WriteResult(info.ReadVarValue("Tag").AsString() + "/" + info.Vars("Self")->Member("Value")->Value().AsString());
    });
    unit_.AddFunction("HostValue", {{"T", "TThing"}}, "Integer", [](TProgramInfo& info) {
      auto* t = static_cast<TThing*>(info.ReadVarExternalObject("T"));
      // A script nil arrives as a null pointer, which HostValue reports as -1.
      info.WriteResult(t ? t->Value : -1);
    });
    unit_.AddFunction("Wrap", {{"Which", "Integer"}}, "TThing", [this](TProgramInfo& info) {
      switch (info.ReadVarValue("Which").AsInteger()) {
        case 0: info.WriteResult(info.WrapExternalObject(nullptr)); break;
        // TSpecialThing is not declared to the script. With the last flag false it is wrapped as
        // its ancestor TThing and gives 8; with true, as in the next case, only its own class will
        // do and wrapping fails.
        case 1: info.WriteResult(info.WrapExternalObject(&special_, false, false)); break;
        case 2: info.WriteResult(info.WrapExternalObject(&special_, false, true)); break;
        default: info.WriteResult(info.WrapExternalObject(&plain_)); break;
      }
    });
    // Destroys the host objects while script objects may still refer to them; the next use must
    // end in "Invalid external object." instead of following the old pointer.
    unit_.AddProcedure("FreeAll", {}, [this](TProgramInfo&) { owned_.clear(); });
  }
  TScrUnit unit_{"Objects"};
  std::vector<std::unique_ptr<TThing>> owned_;
  TThing plain_{5};
  TSpecialThing special_{8};
};

TEST_F(HostObjects, ScriptObjectsReachTheHostObjectsTheyWrap) {
  const std::pair<const char*, const char*> cases[] = {
      {"var t: TThing; t := TThing.Create(3); Print(t.Value); Print(HostValue(t)); Print(HostValue(nil))", "33-1"},
      {"var t: TThing; t := TThing.Create(4); t.Tag := 'x'; Print(t.Describe)", "x/4"},
      {"Print(Wrap(3).Value); Print(Wrap(1).Value); Print(Wrap(0) = nil)", "58True"},
      {"Print(Wrap(2).Value)", "|Unable to register external object of type \"TSpecialThing\". Class not found"},
      {"var t: TThing; t := TThing.Create(4); FreeAll; Print(t.Value)", "|Invalid external object."},
  };
  for (auto [script, expected] : cases) EXPECT_EQ(RunScript(unit_, script), expected) << script;
}

}  // namespace
}  // namespace kv
