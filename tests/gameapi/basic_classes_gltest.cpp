// BasicClasses in a game: the lookup and its messages, the transform, hierarchy and visibility
// functions, the game dialog, the fire and lightning effect functions and the water functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "core/material/lib_material.h"
#include "core/scene/camera.h"
#include "core/scene/scene_object_kinds.h"
#include "game/data_module.h"
#include "game/event_host.h"
#include "game/game_classes.h"
#include "game/game_effects.h"
#include "game/game_fixture.h"
#include "gameapi/basic_classes.h"
#include "gameapi/game_functions.h"
#include "gui/gui_controls.h"
#include "gui/hud_sprite.h"
#include "gui/hud_text.h"
#include "platform/dialogs.h"
#include "script/program.h"

namespace kv {
namespace {

TEST_F(GameFunctions, MissingObjectShowsTheBoxAndGettersReturnZeroButObjectExistsSaysNothing) {
  // The game start adds objects without a name below the search root (dialog, post effect).
  TGLBaseSceneObject::CreateAsChild<TGLSceneObject>(Parts().ShadowVolume);
  // 'Nope' is asked for twice but gives one box, since ObjectExists answers False without a
  // message. 'box1' finds Box1 because object names ignore case, and the empty name is True
  // because it matches the unnamed child made above.
  EXPECT_EQ(Run("PrintLn(GetObjectPositionX('Nope')); PrintLn(ObjectExists('Nope'));"
                "PrintLn(ObjectExists('box1')); PrintLn(ObjectExists('player')); PrintLn(ObjectExists(''));"),
            "0\r\nFalse\r\nTrue\r\nTrue\r\nTrue\r\n");
  EXPECT_EQ(Boxes(), "Script Error|2|Object \"Nope\" not found.\n");
}

// Without a window the view calls are accepted and dropped, and both screen sizes read 0. A script
// can therefore run here unchanged, but must not divide by these sizes.
TEST_F(GameFunctions, ViewFunctionsOfASessionWithoutAWindowDoNothingAndMeasureNoScreen) {
  EXPECT_EQ(Run("SetCamera('MainCamera'); DrawScene; PlayVideo('intro.avi');"
                "PrintLn(GetScreenWidth()); PrintLn(GetScreenHeight());"),
            "0\r\n0\r\n");
  EXPECT_EQ(Boxes(), "");
}

// Box1 is turned by one SetObjectRotation call and Other by the single angle functions, and both
// must end up facing the same way. The arguments come as turn, pitch, roll, but the third case
// shows that they are applied as turn, roll, pitch: 40, 30, 20 equals turn 40, then roll 20, then
// pitch 30.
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
    // Both objects start each case without rotation, otherwise the angles of the case before would
    // still be part of the result.
    for (TGLBaseSceneObject* o : {(TGLBaseSceneObject*)box_, (TGLBaseSceneObject*)other_}) o->ResetRotations();
    Run(std::string(c.Script) + c.Reference);
    // Direction alone would not show a difference in roll around it, so Up is compared as well.
    ExpectVector(*box_->Direction(), other_->Direction()->X(), other_->Direction()->Y(), other_->Direction()->Z());
    ExpectVector(*box_->Up(), other_->Up()->X(), other_->Up()->Y(), other_->Up()->Z());
  }
  // Box1 still has the rotation of the last case, and the getters must give back its script
  // angles: turn 40, roll 20, pitch 30.
  EXPECT_EQ(Run("PrintLn(GetObjectTurnAngle('Box1')); PrintLn(GetObjectRollAngle('Box1')); "
                "PrintLn(GetObjectPitchAngle('Box1'));"),
            "40\r\n20\r\n30\r\n");
}

TEST_F(GameFunctions, TranslateAddsSetPositionReplacesAndScaleAxesAreIndependent) {
  // Two moves of 1 along x add up to 2, whereas the two equal SetObjectPosition calls below leave
  // x at 1.
  Run("TranslateObject('Box1', 1, 0, 0); TranslateObject('Box1', 1, 0, 0);");
  ExpectVector(*box_->Position(), 2, 0, 0);
  Run("SetObjectPosition('Box1', 1, 0, 0); SetObjectPosition('Box1', 1, 0, 0);");
  ExpectVector(*box_->Position(), 1, 0, 0);
  // Setting the x scale must leave y and z at 1. The sum printed below is then scale 2 plus
  // position 1, which is 3.
  Run("SetObjectScaleX('Box1', 2);");
  ExpectVector(*box_->Scale(), 2, 1, 1);
  EXPECT_EQ(Run("PrintLn(GetObjectScaleX('Box1') + GetObjectPositionX('Box1'));"), "3\r\n");
  EXPECT_EQ(Boxes(), "");
}

TEST_F(GameFunctions, ReparentingKeepsLocalValuesAndAMissingParentLeavesTheObject) {
  other_->SetPositionXYZ(10, 0, 0);
  box_->SetPositionXYZ(1, 2, 3);
  // The object itself is found but the parent is not, so the move is given up with one box and
  // Box1 stays below Scene.
  Run("SetObjectHierarchicalParent('Box1', 'Nowhere');");
  EXPECT_EQ(box_->Parent(), Parts().Scene);
  EXPECT_EQ(Boxes(), "Script Error|2|Object \"Nowhere\" not found.\n");
  // The local position is kept and not converted, so Box1 moves in the world: (1, 2, 3) is now
  // measured from Other, which stands at x = 10.
  Run("SetObjectHierarchicalParent('Box1', 'Other');");
  EXPECT_EQ(box_->Parent(), other_);
  ExpectVector(*box_->Position(), 1, 2, 3);
  // The distance to the new parent is the length of the local position, the root of 14 or about
  // 3.742. Both sides are scaled by 1000 and rounded by the script, so the comparison does not
  // hang on the last digits of a float.
  EXPECT_EQ(Run("PrintLn(Round(GetObjectDistance('Box1', 'Other') * 1000));"), Run("PrintLn(Round(Sqrt(1 + 4 + 9) * 1000));"));
}

// With Box1 below Other, moving Other under Box1 would close a loop, and so would putting Box1
// under itself. Both are refused with a box that names the two objects, and the run does not end
// with an error.
TEST_F(GameFunctions, ReparentingRefusesToMakeALoopAndLeavesTheTree) {
  Run("SetObjectHierarchicalParent('Box1', 'Other');");
  for (const char* loop : {"SetObjectHierarchicalParent('Other', 'Box1');", "SetObjectHierarchicalParent('Box1', 'Box1');"})
    Run(loop);
  EXPECT_EQ(box_->Parent(), other_);
  EXPECT_EQ(other_->Parent(), Parts().ShadowVolume);
  EXPECT_EQ(Boxes(), "Script Error|2|Object \"Other\" cannot go under \"Box1\", which it holds.\n"
                     "Script Error|2|Object \"Box1\" cannot go under \"Box1\", which it holds.\n");
  // A loop would cut both objects off from the root, so finding Box1 by name shows that it still
  // hangs in the tree.
  EXPECT_EQ(Run("PrintLn(ObjectExists('Box1'));"), "True\r\n");
}

// However a script nests objects, none lies deeper than a tree may go: a creation below the deepest
// ends the run with the reason, and a move there is refused with a script error.
TEST_F(GameFunctions, AScriptNestsObjectsOnlyAsDeepAsATreeMayGo) {
  // Counts the steps from Box1 up to the root, which itself has depth 0. The names of the deepest
  // cubes are worked out from this number, so the test holds wherever the fixture puts Box1.
  int boxDepth = 0;
  for (TGLBaseSceneObject* node = box_; node->Parent(); node = node->Parent()) ++boxDepth;
  // Each cube becomes the child of the one before. 1100 cubes are more than the 1000 levels
  // allowed, so the loop meets the limit whatever the depth of Box1, and the error ends the run
  // before the last PrintLn.
  Run("var i: Integer; CreateCube('C0', 0, 0, 0, 1, 1, 1, 'Box1');"
      "for i := 1 to 1100 do CreateCube('C' + IntToStr(i), 0, 0, 0, 1, 1, 1, 'C' + IntToStr(i - 1));"
      "PrintLn('not reached');");
  EXPECT_NE(Boxes().find("A scene object cannot lie more than 1000 levels below the root of its tree"),
            std::string::npos) << Boxes();
  // C0 lies one level below Box1, so cube i has the depth boxDepth + 1 + i. Setting that to the
  // limit gives i: with Box1 at depth 2 and a limit of 1000, C997 is the deepest cube and C998 is
  // the one refused.
  const std::string deepest = "C" + std::to_string(TGLBaseSceneObject::kMaxTreeDepth - boxDepth - 1);
  // The cubes made before the error stay in the scene; a failed run does not take its objects
  // back.
  EXPECT_EQ(Run("PrintLn(ObjectExists('" + deepest + "')); PrintLn(ObjectExists('C" +
                std::to_string(TGLBaseSceneObject::kMaxTreeDepth - boxDepth) + "'));"),
            "True\r\nFalse\r\n");
  // Boxes returns all boxes shown so far, so the text up to here is cut off below to leave what
  // the move adds.
  const std::string before = Boxes();
  // Other would land one level below the deepest cube. Unlike the creation above, a move that goes
  // too deep is reported as a script error and leaves Other with its parent.
  Run("SetObjectHierarchicalParent('Other', '" + deepest + "');");
  EXPECT_EQ(Boxes().substr(before.size()), "Script Error|2|Object \"Other\" cannot go under \"" + deepest +
                                               "\", where its objects would lie more than 1000 levels deep.\n");
  EXPECT_EQ(other_->Parent(), Parts().ShadowVolume);
}

TEST_F(GameFunctions, DestroyObjectOnlyQueuesTheNameAndHideShowSwitchVisibility) {
  // The object must outlive the call: later statements of the same run still hide, show and find
  // it.
  EXPECT_EQ(Run("DestroyObject('box1'); HideObject('Box1'); PrintLn(GetObjectVisible('Box1')); ShowObject('BOX1');"
                "PrintLn(ObjectExists('Box1'));"),
            "False\r\nTrue\r\n");
  // The name is queued as the script wrote it, in lower case, so whoever empties the queue has to
  // match it without regard to case.
  EXPECT_EQ(State().PendingDestroyNames, std::vector<std::string>{"box1"});
  EXPECT_TRUE(box_->Visible());
}

TEST_F(GameFunctions, MaterialOnACameraEndsTheRunAndTextureOffsetsReachTheLibraryMaterial) {
  Parts().MaterialLibrary->Materials()->NewMaterial()->SetName("Stone");
  // The camera is found by name but can't be cast to an object that takes a material. This raises
  // an exception instead of showing a script error, so the rest of the script is skipped.
  Run("SetObjectMaterial('MainCamera', 'Stone'); PrintLn('not reached');");
  // A search backwards from position 0 can match at the very start alone, so this checks that the
  // first box is the error box.
  EXPECT_EQ(Boxes().rfind("ERROR|18|", 0), 0u) << Boxes();
  EXPECT_NE(Boxes().find("Invalid class typecast"), std::string::npos) << Boxes();
  // Library materials are matched with case, unlike scene objects: 'Stone' gives the offset back
  // and 'stone' gives 0.
  EXPECT_EQ(Run("SetTextureOffsetY('Stone', 0.5); PrintLn(GetTextureOffsetY('Stone')); PrintLn(GetTextureOffsetY('stone'));"),
            "0.5\r\n0\r\n");
}

TEST_F(GameFunctions, PointingIsNeverNotANumber) {
  other_->SetPositionXYZ(0, 0, 0);
  // Other stands at the origin, so these places put the target to the side, straight below,
  // straight above, at the same point and at a slant. The vertical and the zero distance cases are
  // the ones where a cross product or a normalisation can divide by zero.
  struct Case {
    float X, Y, Z;
  } cases[] = {{5, 0, 0}, {0, 5, 0}, {0, -5, 0}, {0, 0, 0}, {1, 2, 3}};
  // The rotations are not reset between cases, so an object starts from the directions the case
  // before left. A NaN that got in would stay and show up in the later cases too.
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
  TGameState& state = State();
  // The dialog functions work on these three pointers of the game state. As long as they were
  // unset, the call above could do no more than show its box.
  state.GameDialogForm = TGLBaseSceneObject::CreateAsChild<TGLForm>(Parts().ShadowVolume);
  state.GameDialogText = TGLBaseSceneObject::CreateAsChild<TGLHUDText>(Parts().ShadowVolume);
  state.GameDialogText->SetBitmapFont(Parts().GLWindowsBitmapFont1);
  state.GameDialogFace = TGLBaseSceneObject::CreateAsChild<TGLHUDSprite>(Parts().ShadowVolume);
  // The second number becomes the form's width, 200, and the 40 the x position of the face, as the
  // checks below read them.
  Run("ShowGameDialog('Face', 'Hello there', 100, 200, 10, 20, 32, 32, 40, 50, 60, 70, 1000, True);");
  EXPECT_TRUE(state.GameDialogFace->Visible());
  EXPECT_EQ(state.GameDialogForm->Width(), 200);
  EXPECT_EQ(state.GameDialogFace->Position()->X(), 40);
  // ShowGameMessage has no face argument and leaves the face as the dialog before set it. With the
  // last number at 1 no two words fit on a line, so wrapping breaks at each space with a carriage
  // return.
  Run("ShowGameMessage('one two three four', 100, 200, 10, 20, 60, 70, 1, True);");
  EXPECT_TRUE(state.GameDialogFace->Visible());
  EXPECT_EQ(state.GameDialogText->Text(), "one\rtwo\rthree\rfour");
  // The same narrow setting with False as the last argument keeps the text on one line, so the
  // flag alone decides whether the text is wrapped.
  Run("ShowGameMessage('one two', 100, 200, 10, 20, 60, 70, 1, False);");
  EXPECT_EQ(state.GameDialogText->Text(), "one two");
  // One call hides the form, the text and the face; the check below fails if one of them is still
  // visible.
  Run("HideGameDialog;");
  EXPECT_FALSE(state.GameDialogForm->Visible() || state.GameDialogText->Visible() || state.GameDialogFace->Visible());
}

TEST_F(GameFunctions, HostFunctionsAndProjectPath) {
  // Only the first name is set, so the second prints as nothing between the last two bars.
  // ProjectPath follows in Windows form with its closing backslash, ready for a file name to be
  // added.
  State().CollidedName1 = "Player";
  EXPECT_EQ(Run("PrintLn(GetCollidedObject1 + '|' + GetCollidedObject2 + '|' + ProjectPath);"),
            "Player||C:\\games\\Test\\\r\n");
  Run("MainWeaponShoot;");
  EXPECT_EQ(Boxes(),
            "Script Error|2|Object \"Weapon\" not found! This command not are available in this type of project!\n");
}

// Box1 carries fire effects of the rows "Flame" (code 4, twice) and "Spark" (5) and a lightning
// effect of the row "Flame" (code 4 of the lightning table), each with a manager of its own.
class EffectFunctions : public GameFunctions {
protected:
  // The game must stand in the test's own folder, because the handlers look effects up in table
  // files that are written here and that one test deletes.
  EffectFunctions() : GameFunctions(TGameAt::TestFolder) {
    test::WriteTable(folder_ / "Data" / "FireEfects.zrd", "CDSFireEfect",
                     {{{"Codigo", "4"}, {"Nome", "Flame"}}, {{"Codigo", "5"}, {"Nome", "Spark"}}});
    // Code 4 and the name 'Flame' also stand in the fire table, so a handler that mixed up the two
    // tables or the two effect classes would change the wrong manager. 'Bolt' has no effect on
    // Box1.
    test::WriteTable(folder_ / "Data" / "RayEffects.zrd", "CDSRayEfect",
                     {{{"Codigo", "9"}, {"Nome", "Bolt"}}, {{"Codigo", "4"}, {"Nome", "Flame"}}});
    flames_ = {AddEffect<TGameFireEfect>(4), AddEffect<TGameFireEfect>(4)};
    spark_ = AddEffect<TGameFireEfect>(5);
    rain_ = AddEffect<TGameRayEfect>(4);
  }
  // Adds an effect of the given class to Box1 and returns its manager, on which the tests read
  // what a script call has changed. The Effect class names its manager type itself, so one
  // template serves fire and lightning.
  template <class Effect>
  typename Effect::TEffectManager* AddEffect(int32_t code) {
    auto* effect = static_cast<Effect*>(box_->Effects().AddEffectOfClass(XCollectionItemClassOf<Effect>()));
    // The code ties the effect to its table row: a script gives the row's name, the table turns it
    // into a code, and the effects with that code are the ones meant.
    effect->CodObjeto = code;
    // A manager per effect lets a test tell whether a call reached one effect of a row or both.
    effect->EffectManager = new typename Effect::TEffectManager(&Owner());
    effect->SetManager(effect->EffectManager);
    return effect->EffectManager;
  }
  std::array<TGLFireFXManager*, 2> flames_{};
  TGLFireFXManager* spark_ = nullptr;
  TGLThorFXManager* rain_ = nullptr;
};

TEST_F(EffectFunctions, EverySetterReachesItsPropertyAndItsGetterReadsItBack) {
  // Distinct values, so that a getter or setter wired to another property shows.
  EXPECT_EQ(Run("SetParticlesDensity('Box1', 'Flame', 0.5); SetParticlesEvaporation('Box1', 'Flame', 0.25);"
                "SetParticlesRadius('Box1', 'Flame', 1.5); SetParticlesMaxParticles('Box1', 'Flame', 7);"
                "SetParticlesBurst('Box1', 'Flame', 2.5); SetParticlesInterval('Box1', 'Flame', 0.125);"
                "SetParticlesCown('Box1', 'Flame', 3.5); SetParticlesLife('Box1', 'Flame', 2.5);"
                "SetParticlesEnabled('Box1', 'Flame', False);"
                "SetParticlesOuterColor('Box1', 'Flame', 0.5, 0.25, 0.75, 1);"
                "SetParticlesInnerColor('Box1', 'Flame', 0.125, 0.375, 0.625, 0.875);"
                "SetParticlesDir('Box1', 'Flame', 1, 2, 3); SetParticlesInitialDir('Box1', 'Flame', 4, 5, 6);"
                "Print(GetParticlesDensity('Box1', 'Flame')); Print(GetParticlesEvaporation('Box1', 'Flame'));"
                "Print(GetParticlesRadius('Box1', 'Flame')); Print(GetParticlesMaxParticles('Box1', 'Flame'));"
                "Print(GetParticlesBurst('Box1', 'Flame')); Print(GetParticlesInterval('Box1', 'Flame'));"
                "Print(GetParticlesCown('Box1', 'Flame')); Print(GetParticlesLife('Box1', 'Flame'));"
                "Print(GetParticlesEnabled('Box1', 'Flame')); PrintLn('');"
                "Print(GetParticlesOuterColorRed('Box1', 'Flame')); Print(GetParticlesOuterColorGreen('Box1', 'Flame'));"
                "Print(GetParticlesOuterColorBlue('Box1', 'Flame')); Print(GetParticlesOuterColorAlpha('Box1', 'Flame'));"
                "Print(GetParticlesInnerColorRed('Box1', 'Flame')); Print(GetParticlesInnerColorGreen('Box1', 'Flame'));"
                "Print(GetParticlesInnerColorBlue('Box1', 'Flame')); Print(GetParticlesInnerColorAlpha('Box1', 'Flame'));"
                "PrintLn(''); Print(GetParticlesDirX('Box1', 'Flame')); Print(GetParticlesDirY('Box1', 'Flame'));"
                "Print(GetParticlesDirZ('Box1', 'Flame')); Print(GetParticlesInitialDirX('Box1', 'Flame'));"
                "Print(GetParticlesInitialDirY('Box1', 'Flame')); Print(GetParticlesInitialDirZ('Box1', 'Flame'));"),
            "0.50.251.572.50.1253.52False\r\n0.50.250.7510.1250.3750.6250.875\r\n123456");
  // The getters above show a single value, so the two managers are read directly to see that a
  // setter reaches all effects of the row.
  for (TGLFireFXManager* flame : flames_) {
    EXPECT_EQ(flame->FireDensity(), 0.5f);  // both effects of the row
    EXPECT_TRUE(flame->Disabled());
  }
  // Spark hangs on the same object but belongs to another row, so it must keep its starting
  // values.
  EXPECT_EQ(spark_->FireDensity(), 1.0f);
  EXPECT_FALSE(spark_->Disabled());

  // The lightning functions are given the same object and the same name 'Flame' as the fire
  // functions above, but must find their effect through the lightning table.
  EXPECT_EQ(Run("SetRainVibrate('Box1', 'Flame', 0.5); SetRainMaxPoints('Box1', 'Flame', 9);"
                "SetRainGrowSize('Box1', 'Flame', 0.75); SetRainWildness('Box1', 'Flame', 1.5);"
                "SetRainGrow('Box1', 'Flame', False); SetRainCore('Box1', 'Flame', False);"
                "SetRainEnabled('Box1', 'Flame', False); SetRainTargetPoint('Box1', 'Flame', 1, 2, 3);"
                "SetRainOuterColor('Box1', 'Flame', 0.5, 0.25, 0.75, 1);"
                "SetRainInnerColor('Box1', 'Flame', 0.125, 0.375, 0.625, 0.875);"
                "SetRainCoreColor('Box1', 'Flame', 1, 0.5, 0, 0.25);"
                "Print(GetRainVibrate('Box1', 'Flame')); Print(GetRainMaxPoints('Box1', 'Flame'));"
                "Print(GetRainGrowSize('Box1', 'Flame')); Print(GetRainWildness('Box1', 'Flame'));"
                "Print(GetRainGrow('Box1', 'Flame')); Print(GetRainCore('Box1', 'Flame'));"
                "PrintLn(GetRainEnabled('Box1', 'Flame'));"
                "Print(GetRainTargetPointX('Box1', 'Flame')); Print(GetRainTargetPointY('Box1', 'Flame'));"
                "PrintLn(GetRainTargetPointZ('Box1', 'Flame'));"
                "Print(GetRainOuterColorRed('Box1', 'Flame')); Print(GetRainOuterColorGreen('Box1', 'Flame'));"
                "Print(GetRainOuterColorBlue('Box1', 'Flame')); Print(GetRainOuterColorAlpha('Box1', 'Flame'));"
                "Print(GetRainInnerColorRed('Box1', 'Flame')); Print(GetRainInnerColorGreen('Box1', 'Flame'));"
                "Print(GetRainInnerColorBlue('Box1', 'Flame')); Print(GetRainInnerColorAlpha('Box1', 'Flame'));"
                "Print(GetRainCoreColorRed('Box1', 'Flame')); Print(GetRainCoreColorGreen('Box1', 'Flame'));"
                "Print(GetRainCoreColorBlue('Box1', 'Flame')); Print(GetRainCoreColorAlpha('Box1', 'Flame'));"),
            "0.590.751.5FalseFalseFalse\r\n123\r\n0.50.250.7510.1250.3750.6250.87510.500.25");
  // The points are worked out again here, so the new maximum of 9 shows in the size of the store
  // and not just in the property.
  rain_->CalcBolt();
  EXPECT_EQ(rain_->Points().size(), 9u);  // the point store follows
  EXPECT_EQ(flames_[0]->FireEvaporation(), 0.25f) << "the rain functions reach only the lightning effect";
  // Switching both back on shows that the enabled setters work in both directions, not just
  // towards False.
  EXPECT_EQ(Run("SetParticlesEnabled('Box1', 'Flame', True); SetRainEnabled('Box1', 'Flame', True);"
                "Print(GetParticlesEnabled('Box1', 'Flame')); Print(GetRainEnabled('Box1', 'Flame'));"),
            "TrueTrue");
}

TEST_F(EffectFunctions, GettersReadTheLastMatchAndMissesDoNothingSilently) {
  // Different radii on the two effects of one row show which one a getter reads: the answer is 4,
  // from the effect added last.
  flames_[0]->SetFireRadius(3);
  flames_[1]->SetFireRadius(4);
  // After 'Flame', Spark gives its own radius of 1. The rest are misses: a row of the other table,
  // an unknown object, a fire row asked of the lightning functions, and an object without effects.
  // They give 0 or False, and here even the unknown object brings no box.
  EXPECT_EQ(Run("PrintLn(GetParticlesRadius('Box1', 'Flame')); PrintLn(GetParticlesRadius('Box1', 'Spark'));"
                "PrintLn(GetParticlesRadius('Box1', 'Bolt')); PrintLn(GetParticlesRadius('Nope', 'Flame'));"
                "PrintLn(GetRainVibrate('Box1', 'Spark')); PrintLn(GetParticlesEnabled('Other', 'Flame'));"
                "SetParticlesRadius('Box1', 'Bolt', 9); SetParticlesRadius('Nope', 'Flame', 9);"),
            "4\r\n1\r\n0\r\n0\r\n0\r\nFalse\r\n");
  EXPECT_EQ(flames_[0]->FireRadius(), 3.0f);
  EXPECT_EQ(Boxes(), "");

  // Without the fire table every fire effect met shows the box once.
  std::filesystem::remove(folder_ / "Data" / "FireEfects.zrd");
  EXPECT_EQ(Run("PrintLn(GetParticlesRadius('Box1', 'Flame'));"), "0\r\n");
  const std::string box = Boxes();
  // Three lines stand for the two flames and the spark. The lightning effect on the same object
  // adds none, as its table is a different file.
  EXPECT_EQ(std::count(box.begin(), box.end(), '\n'), 3) << box;
  EXPECT_NE(box.find("Data/FireEfects.zrd\" not found!"), std::string::npos) << box;
}

TEST_F(EffectFunctions, ExplosionsFillTheStoreAndMaxParticlesIsNeverNegative) {
  // An explosion creates particles up to the maximum, so the count afterwards is exactly the 30
  // set just before.
  Run("SetParticlesMaxParticles('Box1', 'Spark', 30); CreateParticlesRingExplosion('Box1', 'Spark', 1, 2, 1);");
  EXPECT_EQ(spark_->ParticleCount(), 30);
  for (const TFireParticle& p : spark_->Particles()) EXPECT_EQ(p.Speed.y, 0) << "the ring lies in the x-z plane";
  // The store is already full from the ring, and a second explosion must not push it past its
  // maximum.
  Run("CreateParticlesIsotropicExplosion('Box1', 'Spark', 1, 2, 1);");
  EXPECT_EQ(spark_->ParticleCount(), 30);
  // The negative maximum is stored as 0, so the explosion has no room and the second flame stays
  // without particles.
  Run("SetParticlesMaxParticles('Box1', 'Flame', -4); CreateParticlesIsotropicExplosion('Box1', 'Flame', 1, 2, 1);");
  EXPECT_EQ(flames_[0]->MaxParticles(), 0);
  EXPECT_EQ(flames_[1]->ParticleCount(), 0);
  // A positive maximum after the zero brings the effect back: the store grows again and fills to
  // 12.
  EXPECT_EQ(Run("SetParticlesMaxParticles('Box1', 'Flame', 12); CreateParticlesIsotropicExplosion('Box1', 'Flame', 1, 2, 1);"
                "PrintLn(GetParticlesMaxParticles('Box1', 'Flame'));"),
            "12\r\n");
  EXPECT_EQ(flames_[0]->ParticleCount(), 12);
}

class WaterFunctions : public GameFunctions {
protected:
  // The plane hangs below ShadowVolume, where the script functions can find it by name, and the
  // fixture keeps the pointer to compare its real state with what the getters say.
  WaterFunctions() {
    sea_ = TGLBaseSceneObject::CreateAsChild<TGameWaterPlane>(Parts().ShadowVolume);
    sea_->SetName("Sea");
  }
  TGameWaterPlane* sea_ = nullptr;
};

TEST_F(WaterFunctions, SettingsGoThroughThePlanesSettersAndGettersReadThemBack) {
  // Values out of range are replaced without a message. The rain force still reads 250 after the
  // -1, the interval reads 500, a resolution of 8 comes back as 16, and a frequency of 0.5 as 1.
  EXPECT_EQ(Run("SetWaterPlaneElastic('sea', 1.5); PrintLn(GetWaterPlaneElastic('Sea'));"
                "SetWaterPlaneCatchupInterations('Sea', 3); PrintLn(GetWaterPlaneCatchupInterations('Sea'));"
                "SetWaterPlaneRainForce('Sea', 250); SetWaterPlaneRainForce('Sea', -1); PrintLn(GetWaterPlaneRainForce('Sea'));"
                "SetWaterPlaneRainTimeInterval('Sea', -1); PrintLn(GetWaterPlaneRainTimeInterval('Sea'));"
                "SetWaterPlaneResolution('Sea', 8); PrintLn(GetWaterPlaneResolution('Sea'));"
                "SetWaterPlaneFrequency('Sea', 0.5); PrintLn(GetWaterPlaneFrequency('Sea'));"
                "SetWaterPlaneViscosity('Sea', 1.5);"),
            "1.5\r\n3\r\n250\r\n500\r\n16\r\n1\r\n");
  // A viscosity of 1.5 ends up at 0.99, yet exactly 1.0 is taken as it is further down, so the
  // limit lies at 1 while the replacement value is a little lower.
  EXPECT_FLOAT_EQ(sea_->Viscosity(), 0.99f);
  // The height store holds resolution times resolution cells, here 16 * 16 = 256, so it has to
  // follow the corrected value and not the 8 that was asked for.
  EXPECT_EQ(sea_->Heights().size(), 16u * 16u) << "the grid was rebuilt";
  Run("SetWaterPlaneViscosity('Sea', 1.0);");
  EXPECT_FLOAT_EQ(sea_->Viscosity(), 1);
  EXPECT_EQ(Boxes(), "");
}

TEST_F(WaterFunctions, OtherObjectsAreLeftAloneSilentlyButARippleOnThemSaysSo) {
  // The wrong kind of object and a missing object are treated alike: getters give 0 and the setter
  // does nothing.
  EXPECT_EQ(Run("PrintLn(GetWaterPlaneElastic('Box1')); PrintLn(GetWaterPlaneResolution('Nope'));"
                "SetWaterPlaneElastic('Box1', 4);"),
            "0\r\n0\r\n");
  EXPECT_EQ(Boxes(), "");
  // The ripple is the exception among the water functions used here: it reports an object that is
  // not a water plane.
  Run("CreateWaterRipple('Box1', 0, 0, 0);");
  EXPECT_EQ(Boxes(), "Script Error|2|Object \"Box1\" not is compatible.\n");
}

TEST_F(WaterFunctions, RippleKicksTheCellUnderTheWorldPoint) {
  sea_->SetPositionXYZ(0, -2, 0);
  // At scale 10 the plane reaches from -5 to 5 in x and z around its position, which decides which
  // world points fall on it.
  sea_->SetScale({10, 1, 10, 0});
  Run("CreateWaterRipple('Sea', 2.5, -2, 0); CreateWaterRipple('Sea', 5, -2, 0);");  // the second off the edge
  // x = 2.5 is 2.5 / 10 + 0.5 = 0.75 of the width, which is column 48 of 64, and z = 0 is the
  // middle, row 32. Cells are stored row by row, so the index is 48 + 32 * 64 = 2096.
  const int cell = 48 + 32 * 64;
  // All cells are checked, not just the one hit. The second point, x = 5, works out to column 64,
  // one past the last; without a range check it would land in the first cell of row 33.
  for (size_t c = 0; c < sea_->Velocities().size(); ++c)
    EXPECT_EQ(sea_->Velocities()[c], int(c) == cell ? 5000.0f : 0.0f) << c;
}

}  // namespace
}  // namespace kv
