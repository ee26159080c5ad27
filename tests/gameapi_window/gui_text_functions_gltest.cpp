// The loading screen the main window makes over its viewer.
#include <gtest/gtest.h>

#include <string>

#include "gameapi/window_functions.h"
#include "gameapi/gui_text_fixture.h"
#include "gui/hud_sprite.h"
#include "gui/hud_text.h"

namespace kv {
namespace {

// The picture is made at the viewer's size at the time of the call, so the viewer is resized first
// and the expected numbers follow from 200 x 100.
TEST_F(GuiTextFunctions, TheLoadingScreenCoversTheViewerOnceAndGoesAway) {
  Parts().GameViewer->size(200, 100);
  Run("ShowLoadingScreen('Splash', 'Loading...', 10, 20);");
  auto* image = dynamic_cast<TGLHUDSprite*>(Parts().Scene->FindChildNamed("LoadImg"));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Parent(), Parts().Scene);
  // The sprite is placed by its centre: half of 200 x 100 covers the view.
  ExpectVector(*image->Position(), 100, 50, 0);
  EXPECT_EQ(image->Width(), 200);
  EXPECT_EQ(image->Height(), 100);
  EXPECT_EQ(image->Material()->LibMaterialName(), "Splash");
  ASSERT_EQ(image->ChildCount(), 1);
  auto* text = dynamic_cast<TGLHUDText*>(image->ChildAt(0));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Name(), "LoadText");
  EXPECT_EQ(text->Text(), "Loading...");
  // The text keeps the script's own 10, 20, though its parent stands at 100, 50.
  ExpectVector(*text->Position(), 10, 20, 0);
  EXPECT_EQ(text->BitmapFont(), Parts().GLWindowsBitmapFont2);

  // A second call changes neither the picture nor the text.
  Run("ShowLoadingScreen('Other', 'Again', 1, 2);");
  // The same pointer shows that the first picture stayed, not an equal one made anew.
  EXPECT_EQ(Parts().Scene->FindChildNamed("LoadImg"), image);
  EXPECT_EQ(text->Text(), "Loading...");
  EXPECT_EQ(image->Material()->LibMaterialName(), "Splash");

  // The second hide finds nothing to remove and must pass without a box.
  Run("HideLoadingScreen; HideLoadingScreen;");
  EXPECT_EQ(Parts().Scene->FindChildNamed("LoadImg"), nullptr);
  EXPECT_EQ(Parts().Scene->FindChildNamed("LoadText"), nullptr);
  EXPECT_EQ(Boxes(), "");
}

}  // namespace
}  // namespace kv
