// HUD sprites under a real context: the rectangle centred at its position in pixels from the
// top-left corner, the texture repeated XTiles times across, nothing in picking passes.
#include <gtest/gtest.h>

#include "core/material/texture.h"
#include "gui/hud_sprite.h"
#include "gui/hud_text.h"
#include "render_fixture.h"
#include "support/rgb_colours.h"

namespace kv {
namespace {

// Draws one sprite with a half red, half green texture and reads back screen pixels to check its
// edges, its tiling and its absence from picking. SetUp places it at (40, 30) with size 60 x 20,
// so it covers x 10 to 69 and y 20 to 39, and the tests' pixel positions follow from that.
class HudSpriteRender : public ScreenRender {
protected:
  void SetUp() override {
    ScreenRender::SetUp();
    if (IsSkipped()) return;
    TBitmap halves(64, 64, TPixelFormat::pf24bit);  // left half red, right half green
    for (int y = 0; y < 64; ++y) {
      // Pixels are stored blue, green, red, so offset 2 is red and offset 1 green.
      for (int x = 0; x < 64; ++x) halves.ScanLine(y)[x * 3 + (x < 32 ? 2 : 1)] = 255;
    }
    TGLTexture* texture = sprite->Material()->Texture();
    texture->AssignObject(&halves);
    texture->SetDisabled(false);
    // Nearest filtering keeps the colour edge sharp, so pixels right beside it can be compared
    // exactly.
    texture->SetMinFilter(miNearest);
    texture->SetMagFilter(maNearest);
    texture->SetTextureMode(tmReplace);
    sprite->SetPositionXYZ(40, 30, 0);
    sprite->SetWidth(60);
    sprite->SetHeight(20);
  }
  TGLHUDSprite* sprite = TGLBaseSceneObject::CreateAsChild<TGLHUDSprite>(Root());
};

TEST_F(HudSpriteRender, CentredAtItsPositionWithTheTextureOnce) {
  viewer->Render();
  EXPECT_EQ(ScreenPixel(10, 20), kRed);
  EXPECT_EQ(ScreenPixel(39, 39), kRed);
  EXPECT_EQ(ScreenPixel(40, 20), kGreen);
  EXPECT_EQ(ScreenPixel(69, 39), kGreen);
  EXPECT_TRUE(IsBackground(9, 30));
  EXPECT_TRUE(IsBackground(70, 30));
  EXPECT_TRUE(IsBackground(40, 19));
  EXPECT_TRUE(IsBackground(40, 40));
}

TEST_F(HudSpriteRender, XTilesRepeatsTheTextureAcross) {
  sprite->SetXTiles(3);
  viewer->Render();
  const Rgb3 expected[] = {kRed, kGreen, kRed, kGreen, kRed, kGreen};
  // Three tiles of two colours give six bands of 10 pixels, each sampled at its middle: band 2 at
  // x 35.
  for (int band = 0; band < 6; ++band) EXPECT_EQ(ScreenPixel(10 + band * 10 + 5, 30), expected[band]) << band;
}

TEST_F(HudSpriteRender, PickingFindsNeitherTheSpriteNorItsChildrenButATextBeneath) {
  TGLBaseSceneObject::CreateAsChild<TGLHUDSprite>(sprite)->SetPositionXYZ(40, 30, 0);
  TGLBitmapFont font;
  MakeSquareGlyphFont(font);
  auto* text = TGLBaseSceneObject::CreateAsChild<TGLHUDText>(Root());
  text->SetBitmapFont(&font);
  text->SetText("A");
  text->SetPositionXYZ(60, 32, 0);  // under the sprite's right end
  viewer->Render();
  // This point lies inside both the sprite and the 8-pixel glyph starting at (60, 32).
  EXPECT_EQ(viewer->Buffer().ObjectAtPixel(64, 36), text);
  EXPECT_EQ(viewer->Buffer().ObjectAtPixel(20, 30), nullptr);
  // The font is local while the text stays in the scene, so it is detached first.
  text->SetBitmapFont(nullptr);
}

}  // namespace
}  // namespace kv
