// Property declarations and uses the compiler refuses, the declarations it suggests for missing
// accessors, and the text a property shows to tools.
#include <gtest/gtest.h>

#include "script/classes.h"
#include "script/compiler.h"
#include "script/program.h"

namespace kv {
namespace {

// Compiles short scripts built around a class with properties, then checks the messages, the
// suggested declarations and the texts of the symbols; no script is run here. The tests of
// refusals and of missing accessors put each case behind the head of a class and look at the first
// message, since one mistake can cause more. The configuration is static and serves each
// compilation, while the program is new each time, so messages and suggestions of one case don't
// reach the next.
std::unique_ptr<TProgram> CompileProperties(const std::string& text) {
  static TConfiguration config;
  return TScrCompiler().Compile(text, config);
}

struct TRefusal {
  // Goes behind the class head, so it has to close the class with its own "end;" and may then go
  // on with declarations and statements that use the class.
  const char* source;
  const char* message;  // the first message, with its position
};

TEST(Properties, RefusedDeclarationsAndUses) {
  const std::string cls = "type TA = class\n FX: Integer;\n function G(i: Integer): Integer;\n";
  const TRefusal cases[] = {
      {"property X: Integer;\nend;", "Neither READ nor WRITE directive found [line: 4, column: 20]"},
      {"property FX: Integer read FX;\nend;", "Name \"FX\" already exists [line: 4, column: 10]"},
      {"property G: Integer read FX;\nend;", "Name \"G\" already exists [line: 4, column: 10]"},
      {"property X[]: Integer read G;\nend;", "Parameters expected [line: 4, column: 12]"},
      {"property X[i: Integer: Integer read G;\nend;", "\"]\" expected [line: 4, column: 22]"},
      {"property X[i: Integer]: Integer read FX;\nend;", "Function expected [line: 4, column: 38]"},
      {"property X[i: Integer]: Integer write FX;\nend;", "Procedure expected [line: 4, column: 39]"},
      {"property X[i: Integer]: Integer write G;\nend;", "Procedure expected [line: 4, column: 39]"},
      {"property X: Integer read G;\nend;", "Field/method \"G\" has an incompatible type [line: 4, column: 26]"},
      {"property X[i, j: Integer]: Integer read G;\nend;",
       "Field/method \"G\" has an incompatible type [line: 4, column: 41]"},
      {"property X[i: String]: Integer read G;\nend;",
       "Parameter 0 - Type \"String\" expected (instead of \"Integer\") [line: 4, column: 37]"},
      {"property X[var i: Integer]: Integer read G;\nend;",
       "Parameter 0 - Var-parameter expected [line: 4, column: 42]"},
      {"property X: Integer index 'a' read G;\nend;",
       "Field/method \"G\" has an incompatible type [line: 4, column: 36]"},
      {"property X: Integer read FX;\nproperty Y: Integer read X;\nend;",
       "Field/method \"X\" not found! [line: 5, column: 26]"},
      {"property X: Integer read FX;\nprocedure X;\nend;",
       "There is already a property with name \"X\" [line: 5, column: 11]"},
      {"property X: Integer write FX;\nend;\nvar a: TA;\nPrintLn(a.X);",
       "Can't read a write only property! [line: 7, column: 11]"},
      {"property X: Integer read FX;\nend;\nprocedure P(var i: Integer); begin end;\nvar a: TA;\nP(a.X);",
       "Argument 0 cannot be passed as Var-parameter [line: 8, column: 5]"},
      {"property X: Integer read FX;\nend;\nvar a: TA;\n(a.X) := 1;",
       "Can't assign a value to the left-side argument! [line: 7, column: 7]"},
      {"end;\ntype TR = record Y: Integer; end;\ntype TB = class FR: TR; property R: TR read FR; end;\n"
       "var b: TB;\nb.R.Y := 1;",
       "Can't assign a value to the left-side argument! [line: 8, column: 7]"},
      {"end;\ntype TB = class FR: TA; property R: TA read FR; end;\nvar b: TB;\nb.R.FX := 1;\nb.R := nil;",
       "Can't set a value for a read-only property! [line: 8, column: 5]"},
      {"property X: Integer read FX write FX;\nend;\nPrintLn(TA.X);",
       "Object reference needed to read/write an object field [line: 6, column: 12]"},
      {"property X: Integer read FX write FX;\nend;\nTA.X := 1;",
       "Object reference needed to read/write an object field [line: 6, column: 4]"},
      {"function H: Integer;\nproperty Y: Integer read H;\nend;\nPrintLn(TA.Y);",
       "Classmethod or constructor expected [line: 7, column: 12]"},
      {"procedure S(v: Integer);\nproperty Y: Integer write S;\nend;\nTA.Y := 1;",
       "Write access of property should be a static method [line: 7, column: 4]"},
      {"end;\nvar a: TA;\nPrintLn(a[1]);", "Class \"TA\" has no default property [line: 6, column: 10]"},
      {"property X[i: Integer]: Integer read G; default;\nend;\nvar a: TA;\nPrintLn(a[1, 2]);",
       "Too many arguments! [line: 7, column: 10]"},
      {"property X[i: Integer]: Integer read G; default;\nend;\nvar a: TA;\nPrintLn(a['b']);",
       "Argument 0 expects type \"Integer\" instead of \"String\" [line: 7, column: 11]"},
  };
  for (const TRefusal& c : cases) {
    SCOPED_TRACE(c.source);
    auto p = CompileProperties(cls + c.source);
    // Guards the access to message 0 below. A failure here ends the whole test, remaining cases
    // included, while a failed EXPECT goes on to the next case.
    ASSERT_GE(p->Msgs.Count(), 1);
    EXPECT_EQ(p->Msgs.Msgs(0).AsInfo(), std::string("Syntax Error: ") + c.message);
    // A mistake in the main statements, such as reading a write-only property, keeps the program
    // from running just as one inside the class does.
    EXPECT_EQ(p->ProgramState(), psNotReady);
  }
}

TEST(Properties, AMissingAccessorIsReportedWithTheDeclarationToAdd) {
  struct TCase {
    const char* property;
    const char* message;
    const char* suggestion;
  };
  // The name and the index parameters decide the suggestion: FX and fx without indexes become
  // fields of the property's type, while FItems with indexes becomes a function. A written
  // property passes its new value last, so X[i: Integer]: Float with SetX gives "procedure SetX(i:
  // Integer; Value: Float);". Modifiers such as const are kept.
  const TCase cases[] = {
      {"property X: Integer read FX;", "Field/method \"FX\" not found!", "FX: Integer;"},
      {"property X: String write fx;", "Field/method \"fx\" not found!", "fx: String;"},
      {"property X: Integer read GetX;", "Field/method \"GetX\" not found!", "function GetX: Integer;"},
      {"property X[i: Integer; const s: String]: Float read FItems;", "Field/method \"FItems\" not found!",
       "function FItems(i: Integer; const s: String): Float;"},
      {"property X[i: Integer]: Float write SetX;", "Field/method \"SetX\" not found!",
       "procedure SetX(i: Integer; Value: Float);"},
      {"property X: Float write SetX;", "Field/method \"SetX\" not found!", "procedure SetX(Value: Float);"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.property);
    auto p = CompileProperties(std::string("type TA = class\n") + c.property + "\nend;");
    ASSERT_GE(p->Msgs.Count(), 1);
    EXPECT_EQ(p->Msgs.Msgs(0).Text, c.message);
    ASSERT_EQ(p->ClassCompleteNeeds.size(), 1u);
    EXPECT_EQ(p->ClassCompleteNeeds[0].ClassSym->Name, "TA");
    // Stays false for GetX and SetX too, although their suggestion is a method.
    EXPECT_FALSE(p->ClassCompleteNeeds[0].MethodMissing);
    EXPECT_EQ(p->ClassCompleteNeeds[0].Suggestion, c.suggestion);
  }
}

TEST(Properties, ATextForToolsNamesIndexesAccessorsAndTheDefault) {
  auto p = CompileProperties(
      "type TA = class FX: Integer; function G(i: Integer; s: String): Integer;\n"
      " property Items[i: Integer; s: String]: Integer read G; default;\n"
      " property X: Integer read FX write FX; end;");
  // A failed lookup gives null here as well, since dynamic_cast passes null through. G has no
  // body, so the test needs the symbols alone and leaves the program's state unchecked.
  auto* typ = dynamic_cast<TTypeSymbol*>(p->RootTable->Lookup("TA"));
  ASSERT_NE(typ, nullptr);
  auto* cls = dynamic_cast<TClassSymbol*>(typ->RootType());
  ASSERT_NE(cls, nullptr);
  // The text is built from the symbol and not copied from the source: index parameters are
  // separated by commas where the script has a semicolon.
  EXPECT_EQ(cls->Members->Lookup("Items")->LongText(),
            "property Items[i: Integer, s: String]: Integer read G; default");
  EXPECT_EQ(cls->Members->Lookup("X")->LongText(), "property X: Integer read FX write FX");
}

}  // namespace
}  // namespace kv
