// HUD texts under a real context: glyphs at their pixels from the top-left corner, lines running
// down, right-justified lines ending at the anchor, and a system font's alpha-only sheet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/hud_text.h"
#include "gui/windows_bitmap_font.h"
#include "render_fixture.h"

namespace kv {
namespace {

// Draws texts with a font of square glyphs and checks single pixels, so that position, line step,
// justification and layout are exact to the pixel. The fixture supplies the font, a text node
// under the root and a red colour; each test sets the string and anchor, renders, then reads the
// screen. The last two tests swap in a system font, whose glyph shapes are not fixed, and so count
// coloured pixels or compare measurements instead.
class HudTextRender : public ScreenRender {
protected:
  void SetUp() override {
    ScreenRender::SetUp();
    if (IsSkipped()) return;
    MakeSquareGlyphFont(font);
    text->SetBitmapFont(&font);
    text->ModulateColor()->SetRGBA(1, 0, 0, 1);
  }
  // Detaches the font before the fixture's members are destroyed. The text node is created with
  // the fixture, so this also works when SetUp stopped early on a skip.
  void TearDown() override { text->SetBitmapFont(nullptr); }
  bool IsRed(int x, int y) { return ScreenPixel(x, y) == std::array<int, 3>{255, 0, 0}; }

  TGLBitmapFont font;
  TGLHUDText* text = TGLBaseSceneObject::CreateAsChild<TGLHUDText>(Root());
};

TEST_F(HudTextRender, FirstGlyphTopLeftSitsAtThePositionAndTheNextLineBelow) {
  text->SetPositionXYZ(10, 20, 0);
  text->SetText("A\rA");
  viewer->Render();
  EXPECT_TRUE(IsRed(10, 20));
  EXPECT_TRUE(IsRed(17, 27));
  EXPECT_TRUE(IsBackground(9, 20));
  EXPECT_TRUE(IsBackground(10, 19));
  EXPECT_TRUE(IsBackground(18, 20));
  EXPECT_TRUE(IsBackground(10, 28));  // the line step is CharHeight + VSpace
  // The step is 8 + 1 = 9 pixels, so the second glyph covers y 29 to 36.
  EXPECT_TRUE(IsRed(10, 29));
  EXPECT_TRUE(IsRed(17, 36));
}

TEST_F(HudTextRender, RightJustifiedLinesEndAtTheAnchorAndBottomLayoutRaisesTheBlock) {
  text->SetPositionXYZ(60, 50, 0);
  text->SetText("A\rABC");
  text->SetAlignment(taRightJustify);
  text->SetLayout(tlBottom);
  viewer->Render();
  // Two lines: H = 2 x 9 - 1 = 17 above the anchor.
  const int top = 50 - 17;
  EXPECT_TRUE(IsRed(59, top));
  EXPECT_TRUE(IsRed(52, top));
  EXPECT_TRUE(IsBackground(51, top));
  EXPECT_TRUE(IsBackground(60, top));
  EXPECT_TRUE(IsBackground(59, top - 1));
  // Three 8-pixel glyphs with two 1-pixel gaps are 26 wide, so the second line covers x 34 to 59.
  const int second = top + 9, secondWidth = 3 * 8 + 2;
  EXPECT_TRUE(IsRed(59, second));
  EXPECT_TRUE(IsRed(60 - secondWidth, second));
  EXPECT_TRUE(IsBackground(59 - secondWidth, second));
  EXPECT_TRUE(IsBackground(59, 50));  // nothing below the anchor
}

TEST_F(HudTextRender, WithoutFontOrTextNothingIsDrawnButChildrenAre) {
  text->SetPositionXYZ(10, 10, 0);
  text->SetText("A");
  auto* child = TGLBaseSceneObject::CreateAsChild<TGLHUDText>(text);
  child->SetBitmapFont(&font);
  child->SetText("B");
  child->SetPositionXYZ(40, 40, 0);
  // Only the parent loses its font; the child keeps its own and must still be drawn.
  text->SetBitmapFont(nullptr);
  viewer->Render();
  EXPECT_TRUE(IsBackground(12, 12));
  EXPECT_FALSE(IsBackground(42, 42));
  child->SetBitmapFont(nullptr);
}

TEST_F(HudTextRender, SystemFontDrawsItsGlyphsInTheTextColour) {
  TGLWindowsBitmapFont system;
  system.Font().SetHeight(-20);
  text->SetBitmapFont(&system);
  text->SetPositionXYZ(4, 4, 0);
  text->SetText("MW");
  viewer->Render();
  int red = 0, other = 0;
  for (int y = 4; y < 4 + system.CharHeight(); ++y) {
    for (int x = 4; x < 4 + system.TextPixelWidth("MW"); ++x) {
      const auto p = ScreenPixel(x, y);
      // Blended glyph edges may fall in neither count. The second count takes in every pixel of
      // the text's box, glyph or not, so a sheet drawn in white instead of the text colour would
      // show up there.
      red += p[0] > 200 && p[1] < 40;
      other += p[1] > 40;
    }
  }
  EXPECT_GT(red, 20);
  EXPECT_EQ(other, 0);
  EXPECT_TRUE(IsBackground(2, 2));
  text->SetBitmapFont(nullptr);
}

TEST_F(HudTextRender, SystemFontMeasuresTheSameBeforeAndAfterItsFirstDrawSinceAChange) {
  TGLWindowsBitmapFont system;
  text->SetBitmapFont(&system);
  text->SetText("Walk into the gate");
  // Draws the font once before it is changed, so the measurements below are taken while the sheet
  // from this draw is out of date.
  viewer->Render();
  system.Font().SetName("Arial");
  system.Font().SetHeight(-18);
  system.Font().SetStyle(fsItalic);
  const std::string texts[] = {"Walk into the gate", "iiii", "MMMM", " "};
  std::vector<int> beforeDraw;
  for (const std::string& t : texts) beforeDraw.push_back(system.TextPixelWidth(t));
  const int lineHeight = system.CharHeight();
  viewer->Render();  // the sheet of the changed font is drawn here
  for (size_t i = 0; i < std::size(texts); ++i) EXPECT_EQ(system.TextPixelWidth(texts[i]), beforeDraw[i]) << texts[i];
  EXPECT_EQ(system.CharHeight(), lineHeight);
  // Guards against a measure that gives every character the same width, which would pass the
  // comparisons above.
  EXPECT_LT(beforeDraw[1], beforeDraw[2]);
  // The local font is about to be destroyed while the text node lives on.
  text->SetBitmapFont(nullptr);
}

}  // namespace
}  // namespace kv
