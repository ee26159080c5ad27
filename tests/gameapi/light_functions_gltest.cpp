// The light functions on a map light, and what the material and light functions change in the
// game's drawn frame.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/material/lib_material.h"
#include "core/scene/light_source.h"
#include "core/view/non_visual_viewer.h"
#include "game/game_classes.h"
#include "gameapi/game_functions.h"
#include "gameapi/light_fixture.h"
#include "platform/glx_display.h"
#include "world/cube.h"
#include "core/scene/scene_object_kinds.h"

namespace kv {
namespace {

// The tests run scripts that name lights and look for the result in two places. Those on
// LightFunctions compare printed values with the light source that "Lamp" carries, while those on
// GameDrawing render the scene again after a script and read the centre pixel. The drawing tests
// are skipped when no X display with GLX is there, so a pass without one says nothing about the
// frame.
TEST_F(LightFunctions, EverySetterReachesTheLightSourceAndItsGetterReadsItBack) {
  // The first call writes 'lamp' and still reaches "Lamp". Print puts nothing between values, so
  // 0.5, 0.25, 0.125, 45, 3 and False come out as 0.50.250.125453False. Red stored as 0.1 in
  // single precision is slightly above the script's 0.1, so the comparison with = gives False, and
  // the other components are checked with a lower bound.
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
  // A script gives three components; the fourth must stay 0, as for a direction.
  EXPECT_EQ(light_->SpotDirection()->W(), 0.0f);
  EXPECT_FALSE(light_->Shining());
  EXPECT_EQ(Boxes(), "");
}

TEST_F(LightFunctions, StyleWordsAndTheCutOffRange) {
  // 'omni' is not the word 'Omni', so the style stays Parallel. A cut-off of 120 is refused and 45
  // stays, while 180 is taken: OpenGL allows 0 to 90 and the single value 180.
  EXPECT_EQ(Run("SetLightStyle('Lamp', 'Parallel'); PrintLn(GetLightStyle('Lamp'));"
                "SetLightStyle('Lamp', 'omni'); PrintLn(GetLightStyle('Lamp'));"
                "SetLightStyle('Lamp', 'Omni'); PrintLn(GetLightStyle('Lamp'));"
                "SetLightStyle('Lamp', 'Spot'); PrintLn(GetLightStyle('Lamp'));"
                "SetLightSpotCutOff('Lamp', 45); SetLightSpotCutOff('Lamp', 120); PrintLn(GetLightSpotCutOff('Lamp'));"
                "SetLightSpotCutOff('Lamp', 180); PrintLn(GetLightSpotCutOff('Lamp'));"),
            "Parallel\r\nParallel\r\nOmni\r\nSpot\r\n45\r\n180\r\n");
}

TEST_F(LightFunctions, NamesOfOtherObjectsDoNothingAndShowNothing) {
  // 2 differs from the 7 the scripts try to set, so a write that strayed to the lamp would show.
  // Unlike the GUI text functions, these log no box for a wrong name.
  light_->SetConstAttenuation(2);
  EXPECT_EQ(Run("SetLightConstAttenuation('Box1', 7); SetLightConstAttenuation('Player', 7);"
                "SetLightShining('Nope', False); PrintLn(GetLightConstAttenuation('Box1'));"
                "PrintLn('[' + GetLightStyle('Player') + ']'); PrintLn(GetLightShining('Nope'));"),
            "0\r\n[]\r\nFalse\r\n");
  EXPECT_EQ(light_->ConstAttenuation(), 2.0f);
  EXPECT_TRUE(light_->Shining());
  EXPECT_EQ(Boxes(), "");
}

TEST_F(GameDrawing, AMaterialColourChangeShowsInTheFrame) {
  viewer_->Buffer().SetLighting(false);
  EXPECT_EQ(Centre(), (Rgb{255, 0, 0}));
  Run("SetMaterialFPDifuseColor('Paint', 0, 1, 0, 1);");
  EXPECT_EQ(Centre(), (Rgb{0, 255, 0}));
  // The centre pixel lies inside the face, away from its corners, so it shows the black
  // background.
  Run("SetMaterialFPPolygonMode('Paint', 'Points');");
  EXPECT_EQ(Centre(), (Rgb{0, 0, 0})) << "only the corners are drawn";
}

TEST_F(GameDrawing, ALightSwitchedOffDarkensTheFrame) {
  viewer_->Buffer().SetLighting(true);
  // The lit value is kept as the measure for the half-bright frame below, which spares the test an
  // exact figure for the light's angle.
  const Rgb lit = Centre();
  EXPECT_GT(lit[0], 200);
  Run("SetLightShining('Lamp', False);");
  // Exactly black is expected because the fixture sets the ambient colours of the material, the
  // light and the buffer to black.
  EXPECT_EQ(Centre(), (Rgb{0, 0, 0}));
  Run("SetLightShining('Lamp', True); SetLightDiffuseColor('Lamp', 0.5, 0.5, 0.5, 1);");
  // The tolerance takes up rounding: a lit red of 255 gives 127, and 124 to 130 pass.
  EXPECT_NEAR(Centre()[0], lit[0] / 2, 3);
}

}  // namespace
}  // namespace kv
