// The script-level classes Exception and EHostException: compiled once for a configuration's
// system table and shared by its programs, which neither a script nor a later configuration
// change can alter under a program compiled before.
#include <gtest/gtest.h>

#include "script/classes.h"
#include "script/compiler.h"

namespace kv {
namespace {

// Raises and catches a script exception, then an engine run-time error as an EHostException.
const char* kRaisesBoth =
    "var a: array [1..3] of Integer; var i: Integer = 4;\n"
    "try raise Exception.Create('own'); except on E: Exception do PrintLn('caught ' + E.Message); end;\n"
    "try a[i] := 1; except on E: EHostException do PrintLn(E.ExceptionClass + ': ' + E.Message); end;\n";
const char* kRaisedBoth = "caught own\r\nEScriptError: Upper bound exceeded!\r\n";

// Runs the program: its output, then "|" and the text of each message.
std::string Output(TProgram& prog) {
  prog.Execute();
  std::string out = prog.Result()->Text;
  for (int i = 0; i < prog.Msgs.Count(); ++i) out += "|" + prog.Msgs.Msgs(i).Text;
  return out;
}

TClassSymbol* ClassNamed(TProgram& prog, const char* name) {
  return dynamic_cast<TClassSymbol*>(prog.RootTable->LookupOwn(name));
}

// A program keeps the classes it was compiled with when the configuration moves on to new ones.
TEST(ExceptionClasses, AreSharedByOneConfigurationsProgramsUntilItChanges) {
  TConfiguration config;
  auto first = TScrCompiler().Compile(kRaisesBoth, config);
  auto second = TScrCompiler().Compile(kRaisesBoth, config);
  ASSERT_NE(ClassNamed(*first, "Exception"), nullptr);
  EXPECT_EQ(ClassNamed(*first, "Exception"), ClassNamed(*second, "Exception"));
  EXPECT_EQ(first->HostExceptionClass, ClassNamed(*second, "EHostException"));

  // Another system table (or the optimiser) gives later programs classes of their own.
  config.SystemTable = BuildSystemTable();
  auto third = TScrCompiler().Compile(kRaisesBoth, config);
  EXPECT_NE(ClassNamed(*first, "Exception"), ClassNamed(*third, "Exception"));
  config.CompilerOptions = coOptimize;
  auto fourth = TScrCompiler().Compile(kRaisesBoth, config);
  EXPECT_NE(ClassNamed(*third, "Exception"), ClassNamed(*fourth, "Exception"));

  second.reset();  // the first program alone holds the classes it was compiled with now
  for (TProgram* prog : {first.get(), third.get(), fourth.get()}) EXPECT_EQ(Output(*prog), kRaisedBoth);
}

// What a script may not do to the shared classes fails to compile and leaves them as they were
// for the programs compiled after it.
TEST(ExceptionClasses, AScriptCannotRedeclareOrReimplementThem) {
  TConfiguration config;
  const struct {
    const char* script;
    const char* message;
  } cases[] = {
      {"type Exception = class end;", "Name \"Exception\" already exists"},
      {"var EHostException: Integer;", "Name \"EHostException\" already exists"},
      {"constructor Exception.Create(Msg: String); begin Message := 'replaced'; end;", "Name \"Create\" already exists"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto prog = TScrCompiler().Compile(c.script, config);
    ASSERT_GE(prog->Msgs.Count(), 1);
    EXPECT_EQ(prog->Msgs.Msgs(0).Text, c.message);
    EXPECT_NE(prog->ProgramState(), psReadyToRun);
  }
  auto later = TScrCompiler().Compile(kRaisesBoth, config);
  EXPECT_EQ(Output(*later), kRaisedBoth);
}

// Inside a routine the names may be declared again, hiding the shared classes there only.
TEST(ExceptionClasses, ALocalDeclarationHidesThemInItsScopeOnly) {
  TConfiguration config;
  auto prog = TScrCompiler().Compile(
      "procedure Local;\n"
      "begin\n"
      "  type Exception = class Code: Integer; end;\n"
      "  var e: Exception;\n"
      "  e := Exception.Create; e.Code := 7; PrintLn(e.Code);\n"
      "end;\n"
      "Local;\n"
      "try raise Exception.Create('global'); except on E: Exception do PrintLn(E.Message); end;\n",
      config);
  EXPECT_EQ(Output(*prog), "7\r\nglobal\r\n");
}

}  // namespace
}  // namespace kv
