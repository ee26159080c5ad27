// BasicClasses in a game: the lookup and its messages, the transform, hierarchy and visibility
// functions, and the game dialog.
#include <gtest/gtest.h>

#include <cmath>

#include "core/material/lib_material.h"
#include "core/scene/camera.h"
#include "core/scene/scene_object_kinds.h"
#include "game/data_module.h"
#include "game/event_host.h"
#include "game/game_fixture.h"
#include "game/main_form.h"
#include "gameapi/basic_classes.h"
#include "platform/dialogs.h"
#include "script/program.h"

namespace kv {
namespace {

class GameFunctions : public testing::Test {
protected:
  GameFunctions() {
    folder_ = test::FreshFolder(testing::UnitTest::GetInstance()->current_test_info()->name());
    SetDialogScript({false, (folder_ / "boxes.log").string(), {"ignore"}});
    SetGameScriptUnits(&LinkGameScriptUnits);
    form_.FormEventos = host_ = new TFormEventos(form_);
    box_ = TGLBaseSceneObject::CreateAsChild<TGLSceneObject>(form_.Scene);
    box_->SetName("Box1");
    other_ = TGLBaseSceneObject::CreateAsChild<TGLSceneObject>(form_.ShadowVolume);
    other_->SetName("Other");
  }
  ~GameFunctions() override {
    SetDialogScript({false, "", {}});
    SetGameScriptUnits(nullptr);
  }
  // Runs `text` as a game script; returns its Print output.
  std::string Run(const std::string& text) {
    auto program = std::shared_ptr<TProgram>(host_->ScriptForUse.Compile(text));
    host_->ExecuteProgram(program);
    return program->Result() ? program->Result()->Text : std::string();
  }
  std::string Boxes() const { return test::ReadBytes(folder_ / "boxes.log"); }
  static void ExpectVector(const TGLCoordinates& c, float x, float y, float z) {
    EXPECT_NEAR(c.X(), x, 1e-5f);
    EXPECT_NEAR(c.Y(), y, 1e-5f);
    EXPECT_NEAR(c.Z(), z, 1e-5f);
  }

  std::filesystem::path folder_;
  TDataModule1 dataModule_;
  TMainForm form_{nullptr, dataModule_, "/games/Test/", "Game"};
  TFormEventos* host_ = nullptr;
  TGLSceneObject *box_ = nullptr, *other_ = nullptr;
};

TEST_F(GameFunctions, MissingObjectShowsTheBoxAndGettersReturnZeroButObjectExistsSaysNothing) {
  // The game start adds objects without a name below the search root (dialog, post effect).
  TGLBaseSceneObject::CreateAsChild<TGLSceneObject>(form_.ShadowVolume);
  EXPECT_EQ(Run("PrintLn(GetObjectPositionX('Nope')); PrintLn(ObjectExists('Nope'));"
                "PrintLn(ObjectExists('box1')); PrintLn(ObjectExists('player')); PrintLn(ObjectExists(''));"),
            "0\r\nFalse\r\nTrue\r\nTrue\r\nTrue\r\n");
  EXPECT_EQ(Boxes(), "Script Error|2|Object \"Nope\" not found.\n");
}

TEST_F(GameFunctions, RotationFollowsTurnRollPitchOrderAsTheSingleAngleFunctionsDo) {
  struct Case {
    const char *Script, *Reference;
  } cases[] = {
      {"SetObjectRotation('Box1', 90, 0, 0);", "SetObjectTurnAngle('Other', 90);"},
      {"SetObjectRotation('Box1', 90, 30, 0);", "SetObjectTurnAngle('Other', 90); SetObjectPitchAngle('Other', 30);"},
      {"SetObjectRotation('Box1', 40, 30, 20);",
       "SetObjectTurnAngle('Other', 40); SetObjectRollAngle('Other', 20); SetObjectPitchAngle('Other', 30);"},
  };
  for (const Case& c : cases) {
    for (TGLBaseSceneObject* o : {(TGLBaseSceneObject*)box_, (TGLBaseSceneObject*)other_}) o->ResetRotations();
    Run(std::string(c.Script) + c.Reference);
    ExpectVector(*box_->Direction(), other_->Direction()->X(), other_->Direction()->Y(), other_->Direction()->Z());
    ExpectVector(*box_->Up(), other_->Up()->X(), other_->Up()->Y(), other_->Up()->Z());
  }
  EXPECT_EQ(Run("PrintLn(GetObjectTurnAngle('Box1')); PrintLn(GetObjectRollAngle('Box1')); "
                "PrintLn(GetObjectPitchAngle('Box1'));"),
            "40\r\n20\r\n30\r\n");
}

TEST_F(GameFunctions, TranslateAddsSetPositionReplacesAndScaleAxesAreIndependent) {
  Run("TranslateObject('Box1', 1, 0, 0); TranslateObject('Box1', 1, 0, 0);");
  ExpectVector(*box_->Position(), 2, 0, 0);
  Run("SetObjectPosition('Box1', 1, 0, 0); SetObjectPosition('Box1', 1, 0, 0);");
  ExpectVector(*box_->Position(), 1, 0, 0);
  Run("SetObjectScaleX('Box1', 2);");
  ExpectVector(*box_->Scale(), 2, 1, 1);
  EXPECT_EQ(Run("PrintLn(GetObjectScaleX('Box1') + GetObjectPositionX('Box1'));"), "3\r\n");
  EXPECT_EQ(Boxes(), "");
}

TEST_F(GameFunctions, ReparentingKeepsLocalValuesAndAMissingParentLeavesTheObject) {
  other_->SetPositionXYZ(10, 0, 0);
  box_->SetPositionXYZ(1, 2, 3);
  Run("SetObjectHierarchicalParent('Box1', 'Nowhere');");
  EXPECT_EQ(box_->Parent(), form_.Scene);
  EXPECT_EQ(Boxes(), "Script Error|2|Object \"Nowhere\" not found.\n");
  Run("SetObjectHierarchicalParent('Box1', 'Other');");
  EXPECT_EQ(box_->Parent(), other_);
  ExpectVector(*box_->Position(), 1, 2, 3);
  EXPECT_EQ(Run("PrintLn(Round(GetObjectDistance('Box1', 'Other') * 1000));"), Run("PrintLn(Round(Sqrt(1 + 4 + 9) * 1000));"));
}

TEST_F(GameFunctions, DestroyObjectOnlyQueuesTheNameAndHideShowSwitchVisibility) {
  EXPECT_EQ(Run("DestroyObject('box1'); HideObject('Box1'); PrintLn(GetObjectVisible('Box1')); ShowObject('BOX1');"
                "PrintLn(ObjectExists('Box1'));"),
            "False\r\nTrue\r\n");
  EXPECT_EQ(form_.State().PendingDestroyNames, std::vector<std::string>{"box1"});
  EXPECT_TRUE(box_->Visible());
}

TEST_F(GameFunctions, MaterialOnACameraEndsTheRunAndTextureOffsetsReachTheLibraryMaterial) {
  form_.MaterialLibrary->Materials()->NewMaterial()->SetName("Stone");
  Run("SetObjectMaterial('MainCamera', 'Stone'); PrintLn('not reached');");
  EXPECT_EQ(Boxes().rfind("ERROR|18|", 0), 0u) << Boxes();
  EXPECT_NE(Boxes().find("Invalid class typecast"), std::string::npos) << Boxes();
  EXPECT_EQ(Run("SetTextureOffsetY('Stone', 0.5); PrintLn(GetTextureOffsetY('Stone')); PrintLn(GetTextureOffsetY('stone'));"),
            "0.5\r\n0\r\n");
}

TEST_F(GameFunctions, PointingIsNeverNotANumber) {
  other_->SetPositionXYZ(0, 0, 0);
  struct Case {
    float X, Y, Z;
  } cases[] = {{5, 0, 0}, {0, 5, 0}, {0, -5, 0}, {0, 0, 0}, {1, 2, 3}};
  for (const Case& c : cases) {
    box_->SetPositionXYZ(c.X, c.Y, c.Z);
    Run("PointObjectTo('Box1', 'Other'); PointObjectToPoint('Other', 0, 1, 0);");
    for (const TGLCoordinates* v : {box_->Direction(), box_->Up(), other_->Direction(), other_->Up()})
      for (float f : {v->X(), v->Y(), v->Z()}) EXPECT_FALSE(std::isnan(f)) << c.X << c.Y << c.Z;
  }
}

TEST_F(GameFunctions, GameMessageAfterAGameDialogKeepsTheFaceAndWrapsWithTheFirstFont) {
  // The dialog objects come with the game start.
  Run("ShowGameMessage('Hi', 1, 2, 3, 4, 5, 6, 100, False);");
  EXPECT_NE(Boxes().find("The game dialog does not exist"), std::string::npos) << Boxes();
  TGameState& state = form_.State();
  state.GameDialogForm = TGLBaseSceneObject::CreateAsChild<TGLForm>(form_.ShadowVolume);
  state.GameDialogText = TGLBaseSceneObject::CreateAsChild<TGLHUDText>(form_.ShadowVolume);
  state.GameDialogText->SetBitmapFont(form_.GLWindowsBitmapFont1);
  state.GameDialogFace = TGLBaseSceneObject::CreateAsChild<TGLHUDSprite>(form_.ShadowVolume);
  Run("ShowGameDialog('Face', 'Hello there', 100, 200, 10, 20, 32, 32, 40, 50, 60, 70, 1000, True);");
  EXPECT_TRUE(state.GameDialogFace->Visible());
  EXPECT_EQ(state.GameDialogForm->Width(), 200);
  EXPECT_EQ(state.GameDialogFace->Position()->X(), 40);
  Run("ShowGameMessage('one two three four', 100, 200, 10, 20, 60, 70, 1, True);");
  EXPECT_TRUE(state.GameDialogFace->Visible());
  EXPECT_EQ(state.GameDialogText->Text(), "one\rtwo\rthree\rfour");
  Run("ShowGameMessage('one two', 100, 200, 10, 20, 60, 70, 1, False);");
  EXPECT_EQ(state.GameDialogText->Text(), "one two");
  Run("HideGameDialog;");
  EXPECT_FALSE(state.GameDialogForm->Visible() || state.GameDialogText->Visible() || state.GameDialogFace->Visible());
}

TEST_F(GameFunctions, HostFunctionsAndProjectPath) {
  form_.State().CollidedName1 = "Player";
  EXPECT_EQ(Run("PrintLn(GetCollidedObject1 + '|' + GetCollidedObject2 + '|' + ProjectPath);"),
            "Player||C:\\games\\Test\\\r\n");
  Run("MainWeaponShoot;");
  EXPECT_EQ(Boxes(),
            "Script Error|2|Object \"Weapon\" not found! This command not are available in this type of project!\n");
}

}  // namespace
}  // namespace kv
