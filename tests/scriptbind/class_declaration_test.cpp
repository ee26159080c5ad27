// How the code-built units meet names that other units declared first: a complete class is reused
// and only completed with the members it lacks; a name taken by something else stops compilation.
#include <gtest/gtest.h>

#include "binding_fixture.h"

namespace kv {
namespace {

TEST(ClassDeclaration, AVisibleClassIsReusedAndGetsOnlyTheMissingMembers) {
  testing::TBindingEngine bind;
  TScrUnit early("Early");
  TScrClass& coords = early.AddClass("TGLCoordinates");
  coords.AddMethod("GetX", {}, "Float", [](TProgramInfo& info, TExternalObject*) { info.WriteResult(42.0); });
  early.Script.Set(&bind.Engine);
  bind.Scene.DependencyNames.push_back("Early");
  // GetX stays Early's (it runs without any engine object); SetY comes from SceneGraph and checks it.
  EXPECT_EQ(bind.Run("var c: TGLCoordinates; c := TGLCoordinates.Create; Print(FloatToStr(c.GetX)); c.SetY(1);"),
            "42|Invalid external object.");
}

TEST(ClassDeclaration, ANameTakenByANonClassFailsTheCompilation) {
  testing::TBindingEngine bind;
  TScrUnit clash("Clash");
  clash.AddConstant("TGLBaseSceneObject", "Integer", 1);
  clash.Script.Set(&bind.Engine);
  bind.Scene.DependencyNames.push_back("Clash");
  std::string out = bind.Run("Print('ran');");
  EXPECT_NE(out.find("Unable to add TGLBaseSceneObject to the symbol table"), std::string::npos) << out;
  EXPECT_EQ(out.find("ran"), std::string::npos);
}

}  // namespace
}  // namespace kv
