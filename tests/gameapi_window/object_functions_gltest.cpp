// The object functions that meet the main window: names its components hold, its viewers' cameras,
// the view's size, the caption and the frame rate text, beside the scene effect and the actor reload.
#include <gtest/gtest.h>

#include <string>

#include "gameapi/window_functions.h"
#include "gameapi/object_fixture.h"
#include "world/post_effect.h"

namespace kv {
namespace {

TEST_F(ObjectFunctions, CreationParentIsTheNamedObjectAndBadNamesLeaveNothing) {
  // The parent 'scene' finds Scene, so the lookup ignores letter case. The unknown parent comes
  // last in the script, and its box is read further down.
  Run("CreateCube('Shadowed', 0, 0, 0, 1, 1, 1, 'scene'); CreateSphere('Carried', 1, 0, 0, 1, 1, 1, 'Box1');"
      "CreateCone('Lost', 0, 0, 0, 1, 1, 1, 'Nowhere');");
  TGLBaseSceneObject* shadowed = Parts().Scene->FindChildNamed("Shadowed");
  ASSERT_TRUE(shadowed);
  EXPECT_EQ(shadowed->Parent(), Parts().Scene);
  const TGLShadowVolumeCasters& occluders = Parts().ShadowVolume->Occluders();
  // Each created object is also entered as a shadow caster, in the order of creation; 'Lost',
  // refused for its parent, must not add a third entry.
  ASSERT_EQ(occluders.Count(), 2);
  EXPECT_EQ(occluders.CasterAt(0)->Caster(), shadowed);
  ASSERT_TRUE(box_->FindChildNamed("Carried"));
  EXPECT_EQ(occluders.CasterAt(1)->Caster(), box_->FindChildNamed("Carried")) << "Box1 lies below Scene";
  EXPECT_FALSE(Parts().ShadowVolume->FindChildNamed("Lost"));
  EXPECT_EQ(NewBoxes(), "Script Error|2|Object \"Nowhere\" not found.\n");

  // Four ways a name fails: taken, taken in another letter case, held by a component of the main
  // window, and not a valid identifier. Without a parent argument the cube goes under
  // ShadowVolume, so its children are counted before and after.
  for (const char* bad : {"Shadowed", "carried", "GameViewer", "Two Words"}) {
    const int children = Parts().ShadowVolume->ChildCount();
    // Unlike an unknown parent or camera, a refused name ends the script, so the PrintLn after it
    // leaves no output.
    EXPECT_EQ(Run(std::string("CreateCube('") + bad + "', 0, 0, 0, 1, 1, 1); PrintLn('not reached');"), "");
    const std::string box = NewBoxes();
    EXPECT_EQ(box.rfind("ERROR|18|", 0), 0u) << bad << box;
    EXPECT_EQ(Parts().ShadowVolume->ChildCount(), children) << bad << ": the unnamed object is not left behind";
  }
}

TEST_F(ObjectFunctions, CamerasAreChosenZoomedAndAimedByName) {
  auto* mapCamera = Named<TGameCamera>("Cam2");
  // Window and full screen have a viewer each, and both must get the camera or the picture would
  // change on switching.
  Run("SetCamera('Cam2');");
  EXPECT_EQ(Parts().GameViewer->Camera(), mapCamera);
  EXPECT_EQ(Parts().GLFullScreenViewer1->Camera(), mapCamera);
  // Both calls report, so the first refusal does not stop the script. An object of the wrong kind
  // and a missing name have messages of their own.
  Run("SetCamera('Crate'); SetCamera('Nope');");
  EXPECT_EQ(Parts().GameViewer->Camera(), mapCamera) << "kept";
  EXPECT_EQ(NewBoxes(), "Script Error|2|Object \"Crate\" not is compatible.\n"
                        "Script Error|2|Camera \"Nope\" not found.\n");
  // Each round goes through Cam2 first; otherwise the second would pass with the camera left from
  // the first.
  for (const char* name : {"MainCamera", "maincamera"}) {
    Run("SetCamera('Cam2'); SetCamera('" + std::string(name) + "');");
    EXPECT_EQ(Parts().GameViewer->Camera(), Parts().MainCamera) << name;
    EXPECT_EQ(Parts().GLFullScreenViewer1->Camera(), Parts().MainCamera) << name;
  }

  // A zoom of 0 ends as focal length 1, and the -5 below leaves it there: the length stays above
  // zero.
  Run("SetCameraZoom('Cam2', 0); SetCameraZoom('MainCamera', 90);");
  EXPECT_EQ(mapCamera->FocalLength(), 1);
  EXPECT_EQ(Parts().MainCamera->FocalLength(), 90);
  Run("SetCameraZoom('Cam2', -5);");
  EXPECT_EQ(mapCamera->FocalLength(), 1);

  Run("SetCameraTarget('Cam2', 'Walker');");
  EXPECT_EQ(mapCamera->TargetObject(), walker_);
  // The boxes show the order of the checks. With both names wrong only the camera is reported;
  // 'Crate' with a missing target reports the target, so the kind of the camera is checked last.
  Run("SetCameraTarget('Nope', 'Nada'); SetCameraTarget('Crate', 'Nada'); SetCameraTarget('Crate', 'Walker');"
      "RemoveCameraTarget('Crate');");
  EXPECT_EQ(NewBoxes(), "Script Error|2|Camera \"Nope\" not found.\n"
                        "Script Error|2|Object \"Nada\" not found.\n"
                        "Script Error|2|Object \"Crate\" not is compatible.\n"
                        "Script Error|2|Object \"Crate\" not is compatible.\n");
  Run("RemoveCameraTarget('cam2');");
  EXPECT_EQ(mapCamera->TargetObject(), nullptr);
}

TEST_F(ObjectFunctions, WindowSizeCaptionFrameRateSceneEffectAndActorReload) {
  EXPECT_EQ(Run("PrintLn(GetScreenWidth); PrintLn(GetScreenHeight);"),
            std::to_string(Parts().GameViewer->w()) + "\r\n" + std::to_string(Parts().GameViewer->h()) + "\r\n");
  EXPECT_EQ(Parts().GameViewer->w(), 792);
  // The script's text is in the Windows ANSI code page, where E9 is one byte, while FLTK's label
  // is UTF-8, where the same letter is C3 A9.
  Run("SetWindowCaption('Caf\xE9 Quest');");
  EXPECT_STREQ(form_.Window().label(), "Caf\xC3\xA9 Quest");
  Run("ShowFPS;");
  // The flag in the state and the visible text must change together, so both are checked after
  // each call.
  EXPECT_TRUE(State().ShowFPSEnabled && Parts().FPSText->Visible());
  Run("HideFPS;");
  EXPECT_FALSE(State().ShowFPSEnabled || Parts().FPSText->Visible());

  // The effect exists in the scene, but the function goes by State().ScenePostEffect, which is
  // still unset here.
  auto* effect = TGLBaseSceneObject::CreateAsChild<TGLPostEffect>(Parts().ShadowVolume);
  Run("SetSceneEffect('Gray');");  // before the game start made one: nothing
  EXPECT_EQ(effect->Preset(), pepNone);
  State().ScenePostEffect = effect;
  struct Case {
    const char* Word;
    TGLPostEffectPreset Preset;
  } cases[] = {{"Gray", pepGray},   {"Negative", pepNegative},       {"Distort", pepDistort},
               {"Noise", pepNoise}, {"NightVision", pepNightVision}, {"Blur", pepBlur},
               {"gray", pepNone},   {"Gray", pepGray},               {"Sepia", pepNone}};
  // The cases share one effect, so their order matters: 'gray' comes after Blur and 'Sepia' after
  // a second Gray, which shows that an unknown word, or a known one in the wrong letter case,
  // resets the preset instead of keeping the last one.
  for (const Case& c : cases) {
    Run(std::string("SetSceneEffect('") + c.Word + "');");
    EXPECT_EQ(effect->Preset(), c.Preset) << c.Word;
  }
  EXPECT_EQ(NewBoxes(), "");

  // The reload finds no character file, and the loader's own box shows that the call got as far as
  // reading it.
  Run("ReloadMainActor;");
  EXPECT_NE(NewBoxes().find("Data/MainChar.zrd\" not found!"), std::string::npos) << "the character loader's box";
}

}  // namespace
}  // namespace kv
