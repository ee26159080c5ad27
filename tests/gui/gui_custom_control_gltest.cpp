// The custom control under a real context: what the application draws into its bitmap in OnRender
// shows at the control's pixels, hanging from its position or centred on it.
#include <gtest/gtest.h>

#include <cstring>

#include "gui/gui_custom_control.h"
#include "render_fixture.h"
#include "support/rgb_colours.h"

namespace kv {
namespace {

// Fills a 100 x 50 bitmap with four quadrants: red, green (top), white, black (bottom).
void DrawQuadrants(TGLCustomControl*, TBitmap* bitmap) {
  const uint8_t bgr[2][2][3] = {{{0, 0, 255}, {0, 255, 0}}, {{255, 255, 255}, {0, 0, 0}}};  // [bottom][right]
  bitmap->SetSize(100, 50, TPixelFormat::pf24bit);
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 100; ++x) std::memcpy(bitmap->ScanLine(y) + x * 3, bgr[y >= 25][x >= 50], 3);
  }
}

class CustomControl : public ScreenRender {
protected:
  void SetUp() override {
    ScreenRender::SetUp();
    if (IsSkipped()) return;
    TGLTexture* texture = control->Material()->Texture();
    texture->SetTextureMode(tmReplace);
    texture->SetMinFilter(miNearest);
    texture->SetMagFilter(maNearest);
    control->SetWidth(100), control->SetHeight(50);
    control->OnRender = DrawQuadrants;
    control->SetGuiLayout(&layout);  // no skin component: the picture fills the control
  }
  void TearDown() override { control->SetGuiLayout(nullptr); }
  // The quadrants' colours at their centres, for a picture whose top-left is at (x, y).
  void ExpectQuadrantsAt(int x, int y) {
    EXPECT_EQ(ScreenPixel(x + 25, y + 12), kRed) << x << "," << y;
    EXPECT_EQ(ScreenPixel(x + 75, y + 12), kGreen) << x << "," << y;
    EXPECT_EQ(ScreenPixel(x + 25, y + 37), kWhite) << x << "," << y;
    EXPECT_EQ(ScreenPixel(x + 75, y + 37), kBlack) << x << "," << y;
    EXPECT_EQ(ScreenPixel(x, y), kRed) << x << "," << y;
    EXPECT_EQ(ScreenPixel(x + 99, y + 49), kBlack) << x << "," << y;
    EXPECT_TRUE(IsBackground(x + 100, y + 20)) << x << "," << y;
    EXPECT_TRUE(IsBackground(x + 20, y + 50)) << x << "," << y;
  }

  TGLGuiLayout layout;
  TGLCustomControl* control = TGLBaseSceneObject::CreateAsChild<TGLCustomControl>(Root());
};

TEST_F(CustomControl, ShowsTheApplicationsPixelsHangingOrCentred) {
  control->SetLeft(10), control->SetTop(20);
  viewer->Render();
  EXPECT_FLOAT_EQ(control->U(), 100.0f / 128);
  EXPECT_FLOAT_EQ(control->V(), 50.0f / 64);
  ExpectQuadrantsAt(10, 20);
  control->SetCentered(true);
  control->SetLeft(64), control->SetTop(70);
  viewer->Render();
  ExpectQuadrantsAt(14, 45);
}

TEST_F(CustomControl, AChangedBitmapWaitsTheAllowedDrawsAndAGrownOneGetsANewCopy) {
  control->SetMaxInvalidRenderCount(1);
  viewer->Render();
  EXPECT_EQ(control->U(), 1);  // still waiting
  EXPECT_TRUE(control->BitmapChanged());
  viewer->Render();
  EXPECT_FLOAT_EQ(control->U(), 100.0f / 128);
  EXPECT_FALSE(control->BitmapChanged());
  control->SetMaxInvalidRenderCount(0);
  control->OnRender = [](TGLCustomControl*, TBitmap* bitmap) { bitmap->SetSize(200, 20, TPixelFormat::pf32bit); };
  viewer->Render();
  EXPECT_FLOAT_EQ(control->U(), 200.0f / 256);
  EXPECT_FLOAT_EQ(control->V(), 20.0f / 32);
}

}  // namespace
}  // namespace kv
