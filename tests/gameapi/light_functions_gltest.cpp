// The light functions on a map light, and what the material, light and loading-screen functions
// change in the game's drawn frame.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/material/lib_material.h"
#include "core/scene/light_source.h"
#include "core/view/non_visual_viewer.h"
#include "game/game_classes.h"
#include "gameapi/game_functions.h"
#include "platform/glx_display.h"
#include "world/cube.h"
#include "core/scene/scene_object_kinds.h"

namespace kv {
namespace {

// A map light "Lamp" as the map loader makes it: a hidden marker carrying an omni light.
class LightFunctions : public GameFunctions {
protected:
  LightFunctions() {
    lamp_ = TGLBaseSceneObject::CreateAsChild<TGameLight>(form_.Parts().Scene);
    lamp_->SetName("Lamp");
    lamp_->LightSource = light_ = new TGLLightSource(&form_);
    light_->SetLightStyle(lsOmni);
    lamp_->AddChild(light_);
    lamp_->SetVisible(false);
  }
  TGameLight* lamp_ = nullptr;
  TGLLightSource* light_ = nullptr;
};

TEST_F(LightFunctions, EverySetterReachesTheLightSourceAndItsGetterReadsItBack) {
  EXPECT_EQ(Run("SetLightConstAttenuation('lamp', 0.5); SetLightLinearAttenuation('Lamp', 0.25);"
                "SetLightQuadraticAttenuation('Lamp', 0.125); SetLightSpotCutOff('Lamp', 45);"
                "SetLightSpotExpoent('Lamp', 3); SetLightSpotDirection('Lamp', 1, 2, 3);"
                "SetLightAmbientColor('Lamp', 0.1, 0.2, 0.3, 0.4); SetLightDiffuseColor('Lamp', 2, 3, 4, 5);"
                "SetLightSpecularColor('Lamp', 6, 7, 8, 9); SetLightShining('Lamp', False);"
                "Print(GetLightConstAttenuation('Lamp')); Print(GetLightLinearAttenuation('Lamp'));"
                "Print(GetLightQuadraticAttenuation('Lamp')); Print(GetLightSpotCutOff('Lamp'));"
                "Print(GetLightSpotExpoent('Lamp')); PrintLn(GetLightShining('Lamp'));"
                "Print(GetLightSpotDirectionX('Lamp')); Print(GetLightSpotDirectionY('Lamp'));"
                "PrintLn(GetLightSpotDirectionZ('Lamp'));"
                "Print(GetLightAmbientColorRed('Lamp') = 0.1); Print(GetLightAmbientColorGreen('Lamp') > 0.19);"
                "Print(GetLightAmbientColorBlue('Lamp') > 0.29); PrintLn(GetLightAmbientColorAlpha('Lamp') > 0.39);"
                "Print(GetLightDiffuseColorRed('Lamp')); Print(GetLightDiffuseColorGreen('Lamp'));"
                "Print(GetLightDiffuseColorBlue('Lamp')); PrintLn(GetLightDiffuseColorAlpha('Lamp'));"
                "Print(GetLightSpecularColorRed('Lamp')); Print(GetLightSpecularColorGreen('Lamp'));"
                "Print(GetLightSpecularColorBlue('Lamp')); PrintLn(GetLightSpecularColorAlpha('Lamp'));"),
            "0.50.250.125453False\r\n123\r\nFalseTrueTrueTrue\r\n2345\r\n6789\r\n");
  EXPECT_EQ(light_->SpotDirection()->W(), 0.0f);
  EXPECT_FALSE(light_->Shining());
  EXPECT_EQ(Boxes(), "");
}

TEST_F(LightFunctions, StyleWordsAndTheCutOffRange) {
  EXPECT_EQ(Run("SetLightStyle('Lamp', 'Parallel'); PrintLn(GetLightStyle('Lamp'));"
                "SetLightStyle('Lamp', 'omni'); PrintLn(GetLightStyle('Lamp'));"
                "SetLightStyle('Lamp', 'Omni'); PrintLn(GetLightStyle('Lamp'));"
                "SetLightStyle('Lamp', 'Spot'); PrintLn(GetLightStyle('Lamp'));"
                "SetLightSpotCutOff('Lamp', 45); SetLightSpotCutOff('Lamp', 120); PrintLn(GetLightSpotCutOff('Lamp'));"
                "SetLightSpotCutOff('Lamp', 180); PrintLn(GetLightSpotCutOff('Lamp'));"),
            "Parallel\r\nParallel\r\nOmni\r\nSpot\r\n45\r\n180\r\n");
}

TEST_F(LightFunctions, NamesOfOtherObjectsDoNothingAndShowNothing) {
  light_->SetConstAttenuation(2);
  EXPECT_EQ(Run("SetLightConstAttenuation('Box1', 7); SetLightConstAttenuation('Player', 7);"
                "SetLightShining('Nope', False); PrintLn(GetLightConstAttenuation('Box1'));"
                "PrintLn('[' + GetLightStyle('Player') + ']'); PrintLn(GetLightShining('Nope'));"),
            "0\r\n[]\r\nFalse\r\n");
  EXPECT_EQ(light_->ConstAttenuation(), 2.0f);
  EXPECT_TRUE(light_->Shining());
  EXPECT_EQ(Boxes(), "");
}

// The game's own scene drawn off-screen: a cube "Wall" in the library material "Paint" facing a
// camera, lit by the map light in front of it when lighting is on.
class GameDrawing : public LightFunctions {
protected:
  static constexpr int kSize = 64;
  using Rgb = std::array<int, 3>;

  void SetUp() override {
    if (!GLXDisplayAvailable()) GTEST_SKIP() << "no X display with GLX";
    paint_ = form_.Parts().MaterialLibrary->Materials()->NewMaterial();
    paint_->SetName("Paint");
    paint_->Material()->FrontProperties()->Diffuse()->SetRGBA(1, 0, 0, 1);
    paint_->Material()->FrontProperties()->Ambient()->SetRGBA(0, 0, 0, 1);
    auto* wall = TGLBaseSceneObject::CreateAsChild<TGameCube>(form_.Parts().Scene);
    wall->SetName("Wall");
    wall->SetScale({5, 5, 5, 0});
    wall->Material()->SetMaterialLibrary(form_.Parts().MaterialLibrary);
    wall->Material()->SetLibMaterialName("Paint");
    lamp_->SetPositionXYZ(0, 0, 30);  // far enough to light the face evenly
    light_->Diffuse()->SetRGBA(1, 1, 1, 1);
    light_->Ambient()->SetRGBA(0, 0, 0, 1);
    auto* camera = TGLBaseSceneObject::CreateAsChild<TGLCamera>(form_.Parts().GameScene->Cameras());
    camera->SetPositionXYZ(0, 0, 20);  // beyond the near plane of so small a view
    viewer_->SetWidth(kSize);
    viewer_->SetHeight(kSize);
    viewer_->SetCamera(camera);
    viewer_->Buffer().SetBackgroundColor(0);
    viewer_->Buffer().SetAmbientColor({0, 0, 0, 1});
  }
  Rgb Centre() {
    viewer_->Render();
    unsigned char rgba[4] = {};
    viewer_->ReadPixel(kSize / 2, kSize / 2, rgba);
    return {rgba[0], rgba[1], rgba[2]};
  }

  TGLLibMaterial* paint_ = nullptr;
  TComponent owner_;
  TGLMemoryViewer* viewer_ = new TGLMemoryViewer(&owner_);
};

TEST_F(GameDrawing, AMaterialColourChangeShowsInTheFrame) {
  viewer_->Buffer().SetLighting(false);
  EXPECT_EQ(Centre(), (Rgb{255, 0, 0}));
  Run("SetMaterialFPDifuseColor('Paint', 0, 1, 0, 1);");
  EXPECT_EQ(Centre(), (Rgb{0, 255, 0}));
  Run("SetMaterialFPPolygonMode('Paint', 'Points');");
  EXPECT_EQ(Centre(), (Rgb{0, 0, 0})) << "only the corners are drawn";
}

TEST_F(GameDrawing, ALightSwitchedOffDarkensTheFrame) {
  viewer_->Buffer().SetLighting(true);
  const Rgb lit = Centre();
  EXPECT_GT(lit[0], 200);
  Run("SetLightShining('Lamp', False);");
  EXPECT_EQ(Centre(), (Rgb{0, 0, 0}));
  Run("SetLightShining('Lamp', True); SetLightDiffuseColor('Lamp', 0.5, 0.5, 0.5, 1);");
  EXPECT_NEAR(Centre()[0], lit[0] / 2, 3);
}

TEST_F(GameDrawing, TheLoadingScreenCoversTheFrameUntilItIsHidden) {
  viewer_->Buffer().SetLighting(false);
  TGLLibMaterial* cover = form_.Parts().MaterialLibrary->Materials()->NewMaterial();
  cover->SetName("Cover");
  cover->Material()->FrontProperties()->Diffuse()->SetRGBA(0, 0, 1, 1);
  Run("ShowLoadingScreen('Cover', '', 0, 0);");
  EXPECT_EQ(Centre(), (Rgb{0, 0, 255}));
  Run("HideLoadingScreen;");
  EXPECT_EQ(Centre(), (Rgb{255, 0, 0}));
}

}  // namespace
}  // namespace kv
