// BasicClasses without a game: every declaration compiles as declared, the parameter syntax, and
// what a run reaches outside a game (kvscript --game).
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include "gameapi/basic_classes.h"
#include "script/program.h"
#include "scriptlib/script_libraries.h"

namespace kv {
namespace {

class BasicClasses : public testing::Test {
protected:
  // The script libraries and the game units have to be in place before a test compiles, or the
  // names used in its scripts would be unknown.
  BasicClasses() {
    RegisterScriptLibraries();
    engine_.Config.CompilerOptions = coOptimize | coSymbolDictionary | coContextMap;
    LinkGameScriptUnits(engine_);
  }
  // The unit is shared by the tests of this process and lives longer than the fixture, so its
  // Script is cleared before the next test runs with an engine of its own.
  ~BasicClasses() override { BasicClassesUnit().Script.Set(nullptr); }
  // The program's messages, one per line.
  static std::string Messages(const TProgram& program) {
    // Joining the messages lets a test compare with an empty string, and a failure then prints the
    // messages themselves.
    std::string text;
    for (int i = 0; i < program.Msgs.Count(); ++i) text += program.Msgs.Msgs(i).AsInfo() + "\n";
    return text;
  }
  TScriptEngine engine_;
};

TEST_F(BasicClasses, DeclaresEveryFunctionOnceWithItsHandlerAndAScriptCallingAllCompilesCleanly) {
  std::set<std::string> names;
  for (const auto& f : BasicClassesUnit().Functions) {
    EXPECT_TRUE(names.insert(f->Name).second) << f->Name;
    EXPECT_TRUE(f->OnEval) << f->Name;
  }
  // The exact count catches a function lost from the unit. Whoever adds or removes one has to
  // change this number too.
  EXPECT_EQ(names.size(), 343u);
  std::ifstream file(KV_GAMEAPI_SCRIPTS "/all_functions.pas");
  std::stringstream text;
  text << file.rdbuf();
  auto program = engine_.Compile(text.str());
  EXPECT_EQ(Messages(*program), "");
  EXPECT_EQ(program->ProgramState(), psReadyToRun);
}

TEST_F(BasicClasses, ParametersKeepTheirModesTypesAndTheOneDefault) {
  const TScrUnit& unit = BasicClassesUnit();
  auto find = [&](const std::string& name) -> const TScrFunction& {
    for (const auto& f : unit.Functions)
      if (f->Name == name) return *f;
    // A name that is no longer declared ends the test with that name, so no check below works on a
    // missing function.
    throw std::runtime_error(name);
  };
  const TScrFunction& create = find("CreateCone");
  ASSERT_EQ(create.Parameters.size(), 8u);
  EXPECT_EQ(create.Parameters[7].Name, "RefObjectName");
  EXPECT_TRUE(create.Parameters[7].HasDefaultValue);
  EXPECT_EQ(create.Parameters[7].DefaultValue.AsString(), "Scene");
  EXPECT_EQ(create.Parameters[0].Mode, TParamMode::Const);
  EXPECT_EQ(find("SetObjectHierarchicalParent").Parameters[1].Mode, TParamMode::Value);
  EXPECT_EQ(find("GetObjectAnimationSpeed").Parameters[0].Mode, TParamMode::Value);
  EXPECT_EQ(find("SetAudioNumLoops").Parameters[2].DataType, "Integer");
  EXPECT_EQ(find("GetLightStyle").ResultType, "String");
  EXPECT_EQ(find("SetRainGrow").Parameters[2].DataType, "Boolean");
}

// The check the unit passes when it is built: a family that declares a function without a handler,
// or a name twice, stops the start with the function's name.
TEST(GameFunctionCheck, RefusesAFunctionWithoutAHandlerOrDeclaredTwice) {
  // A unit of its own keeps the faulty declarations out of the shared one. It passes with its
  // first function, so the failure below comes from the second.
  TScrUnit unit("Families");
  DeclareGameFunction(unit, "ShowObject", "const ObjectName: String", "", [](TProgramInfo&) {});
  EXPECT_NO_THROW(CheckGameFunctions(unit));
  DeclareGameFunction(unit, "HideObject", "const ObjectName: String", "", nullptr);
  try {
    CheckGameFunctions(unit);
    // Reached just when the check did not throw; without it the test would pass in silence.
    ADD_FAILURE() << "a function without a handler passed";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Function \"HideObject\" of unit \"Families\" has no handler");
  }
  // A fresh unit is needed because the first one already fails for its missing handler and would
  // hide the result for the repeated name.
  TScrUnit twice("Families");
  DeclareGameFunction(twice, "ShowObject", "", "", [](TProgramInfo&) {});
  // Script names ignore case, so a spelling in lower case counts as the same function.
  DeclareGameFunction(twice, "showobject", "", "", [](TProgramInfo&) {});
  EXPECT_THROW(CheckGameFunctions(twice), Exception);
}

TEST(ParamDeclaration, ReadsGroupsModesAndDefaultsAndNamesWhatItCannotRead) {
  const TScrParams params = ParseParamDeclaration("const A, B: String; var N: Integer; X: Float = 1.5; R: String = 'Scene'");
  // The group "A, B" gives two parameters with the same type and mode, so the four declarations
  // make five entries: A, B, N, X and R.
  ASSERT_EQ(params.size(), 5u);
  EXPECT_EQ(params[1].Name, "B");
  EXPECT_EQ(params[1].Mode, TParamMode::Const);
  EXPECT_EQ(params[2].Mode, TParamMode::Var);
  EXPECT_EQ(params[3].DefaultValue.AsFloat(), 1.5);
  EXPECT_EQ(params[4].DefaultValue.AsString(), "Scene");
  EXPECT_TRUE(ParseParamDeclaration("").empty());
  // The three texts lack the colon, lack the type, and give a default that is not a literal.
  for (const char* bad : {"A String", "A: ", "A: Integer = x1"})
    EXPECT_THROW(ParseParamDeclaration(bad), Exception) << bad;
}

TEST_F(BasicClasses, OutsideAGameHandlersEndTheRunAndTheOneWithoutHandlerDoesNothing) {
  for (auto [statement, name] : {std::pair<const char*, std::string>{"PrintLn(GetObjectPositionX('Box'));", "GetObjectPositionX"},
                                 {"PrintLn(GetScreenWidth);", "GetScreenWidth"},
                                 {"LoadMap('Next.zrm', 0, 0, 0, 5); PrintLn('after');", "LoadMap"}}) {
    auto game = engine_.Compile(statement);
    game->Execute();
    // The message carries the function's own name, so a script author can tell which call needs
    // the game.
    EXPECT_NE(Messages(*game).find(name + " needs a running game"), std::string::npos) << Messages(*game);
    // No output means that the error came before PrintLn could write: as its argument in the first
    // two scripts, as the statement before it in the third.
    EXPECT_EQ(game->Result()->Text, "") << statement;
  }
  // Standard error is captured as well, since a function that does nothing should not leave a
  // trace there either.
  testing::internal::CaptureStderr();
  auto nothing = engine_.Compile("AutoMainActorRunBack; PrintLn('after');");
  nothing->Execute();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Messages(*nothing), "");
  EXPECT_EQ(nothing->Result()->Text, "after\r\n");
}

TEST_F(BasicClasses, ComponentClassesWithoutHandlersDoNothingAndUnqualifiedNamesAreNotTheirs) {
  // The assigned values are dropped: Tag reads 0 after being set to 5 and Name stays empty. The
  // class is written with its unit name because a plain TComponent would not mean this one.
  auto program = engine_.Compile(
      "var c: BasicClasses.TComponent;\n"
      "c := BasicClasses.TComponent.Create(GameForm);\n"
      "c.Tag := 5; c.Name := 'x';\n"
      "PrintLn(c.Tag); PrintLn('[' + c.Name + ']'); PrintLn(GameForm.ComponentCount);\n"
      "PrintLn(GameForm = GameForm);");
  program->Execute();
  EXPECT_EQ(Messages(*program), "");
  EXPECT_EQ(program->Result()->Text, "0\r\n[]\r\n0\r\nTrue\r\n");
}

}  // namespace
}  // namespace kv
