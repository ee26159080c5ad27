// The loading screen of the main window in the game's drawn frame.
#include <gtest/gtest.h>

#include "gameapi/window_functions.h"
#include "gameapi/light_fixture.h"

namespace kv {
namespace {

TEST_F(GameDrawing, TheLoadingScreenCoversTheFrameUntilItIsHidden) {
  viewer_->Buffer().SetLighting(false);
  TGLLibMaterial* cover = Parts().MaterialLibrary->Materials()->NewMaterial();
  cover->SetName("Cover");
  cover->Material()->FrontProperties()->Diffuse()->SetRGBA(0, 0, 1, 1);
  Run("ShowLoadingScreen('Cover', '', 0, 0);");
  EXPECT_EQ(Centre(), (Rgb{0, 0, 255}));
  Run("HideLoadingScreen;");
  EXPECT_EQ(Centre(), (Rgb{255, 0, 0}));
}

}  // namespace
}  // namespace kv
