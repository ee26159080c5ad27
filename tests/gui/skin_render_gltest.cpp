// A panel drawn from a generated skin under a real context: corners, edges and centre take the
// colours of their slices of the skin picture, at the panel's pixels.
#include <gtest/gtest.h>

#include <FL/Fl.H>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/material/texture.h"
#include "platform/dialogs.h"
#include "gui/gui_controls.h"
#include "render_fixture.h"

namespace kv {
namespace {

// The same width paints the slices of the picture and sets the Scale of the skin element, so
// picture and panel match pixel for pixel. A 32-pixel square splits into 8 + 16 + 8.
constexpr int kSlice = 8;

// A 64 x 64 skin whose top-left 32 x 32 square has red 8-pixel corners, green edges and a white
// centre (blue, green, red bytes).
TBitmap BorderSkin() {
  TBitmap skin(64, 64, TPixelFormat::pf24bit);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // Indexes 0..7 and 24..31 count as edge. Pixel (3, 12) is an edge in x alone and turns
      // green; (3, 28) is an edge both ways and turns red.
      const bool edgeX = x < kSlice || x >= 32 - kSlice, edgeY = y < kSlice || y >= 32 - kSlice;
      uint8_t* p = skin.ScanLine(y) + x * 3;
      if (edgeX && edgeY) {
        p[2] = 255;  // corner: red
      } else if (edgeX || edgeY) {
        p[1] = 255;  // edge: green
      } else {
        p[0] = p[1] = p[2] = 255;  // centre: white
      }
    }
  }
  return skin;
}

// Holds a layout with one border component named "panel" and an unplaced panel under the scene
// root; a test places the panel and attaches the layout before it renders.
class SkinRender : public ScreenRender {
protected:
  void SetUp() override {
    ScreenRender::SetUp();
    // A skip inside the base SetUp returns from that function alone, so it has to be checked again
    // here.
    if (IsSkipped()) return;
    TGLTexture* texture = layout.Material()->Texture();
    const TBitmap skin = BorderSkin();
    texture->AssignObject(&skin);
    texture->SetDisabled(false);
    texture->SetMinFilter(miNearest);
    texture->SetMagFilter(maNearest);
    texture->SetTextureMode(tmReplace);
    TGLGuiComponent* panelSkin = layout.GuiComponents().Add();
    panelSkin->SetName("panel");
    TGLGuiElement* border = panelSkin->Elements().Add();
    border->SetAlign(GLAlBorder);
    border->BottomRight()->SetX(32);
    border->BottomRight()->SetY(32);
    border->Scale()->SetVector(kSlice, kSlice, 1, 0);
  }
  // The layout belongs to this derived fixture and is destroyed before the base part that holds
  // the scene, so the panel must let go of it first. This also runs after a skip, which is fine
  // because the panel is created during construction.
  void TearDown() override { panel->SetGuiLayout(nullptr); }

  TGLGuiLayout layout;
  TGLPanel* panel = TGLBaseSceneObject::CreateAsChild<TGLPanel>(Root());
};

TEST_F(SkinRender, PanelCornersEdgesAndCentreComeFromTheirSlices) {
  panel->SetLeft(20);
  panel->SetTop(30);
  panel->SetWidth(64);
  panel->SetHeight(48);
  panel->SetGuiLayoutName("panel");
  panel->SetGuiLayout(&layout);
  viewer->Render();
  using Rgb3 = std::array<int, 3>;
  const Rgb3 red{255, 0, 0}, green{0, 255, 0}, white{255, 255, 255};
  // The panel covers x 20..83 and y 30..77. Its top-left corner slice ends at (27, 37), and the
  // centre starts at (28, 38).
  EXPECT_EQ(ScreenPixel(20, 30), red);
  EXPECT_EQ(ScreenPixel(27, 37), red);
  EXPECT_EQ(ScreenPixel(83, 77), red);  // bottom-right corner
  EXPECT_EQ(ScreenPixel(28, 30), green);
  EXPECT_EQ(ScreenPixel(20, 50), green);
  EXPECT_EQ(ScreenPixel(83, 50), green);
  EXPECT_EQ(ScreenPixel(52, 54), white);
  EXPECT_EQ(ScreenPixel(28, 38), white);
  // These are the first pixels past the left, right and bottom sides.
  EXPECT_TRUE(IsBackground(19, 30));
  EXPECT_TRUE(IsBackground(84, 77));
  EXPECT_TRUE(IsBackground(52, 78));
}

TEST_F(SkinRender, ASkinNameMissingFromTheLayoutDrawsNothing) {
  // Component names match by case: SetUp registered "panel", so "Panel" finds nothing.
  panel->SetGuiLayoutName("Panel");
  panel->SetGuiLayout(&layout);
  viewer->Render();
  EXPECT_TRUE(IsBackground(25, 25));
  EXPECT_EQ(panel->SkinComponent(), nullptr);
}

TEST_F(SkinRender, RightJustifiedLabelEndsAtItsRightEdgeWithoutSkin) {
  TGLBitmapFont font;
  MakeSquareGlyphFont(font);
  auto* label = TGLBaseSceneObject::CreateAsChild<TGLLabel>(Root());
  label->SetLeft(10);
  label->SetTop(10);
  label->SetWidth(60);
  label->SetHeight(20);
  label->SetBitmapFont(&font);
  label->SetCaption("AB");
  label->SetAlignment(taRightJustify);
  label->SetTextLayout(tlTop);
  label->SetGuiLayout(&layout);  // any layout: labels draw only while they have one
  viewer->Render();
  using Rgb3 = std::array<int, 3>;
  const Rgb3 black{0, 0, 0};
  EXPECT_EQ(ScreenPixel(69, 10), black);  // "AB" is 17 pixels wide, ending at 10 + 60
  // The text starts at 70 - 17 = 53 and its 8-pixel glyphs fill rows 10..17, so (52, 10) and (60,
  // 18) lie just outside.
  EXPECT_EQ(ScreenPixel(53, 17), black);
  EXPECT_TRUE(IsBackground(70, 10));
  EXPECT_TRUE(IsBackground(52, 10));
  EXPECT_TRUE(IsBackground(60, 18));
  // The font dies with this test body and the layout with the fixture, while TearDown detaches the
  // panel alone.
  label->SetGuiLayout(nullptr);
  label->SetBitmapFont(nullptr);
}

// Repeats are recognised by title and message together: the second "skin broke" is dropped, but
// the same text under another title gets its own box.
TEST(GuiRenderErrors, AreShownOnceEachAfterTheFrameNotInsideIt) {
  const std::string log = (std::filesystem::temp_directory_path() /
                           ("kv_gui_boxes_" + std::to_string(::getpid()) + ".log")).string();
  // The dialog script is shared by the whole process, so it is put back at the end for later
  // tests.
  const TDialogScript saved = DialogScript();
  SetDialogScript({false, log, {"ok"}});
  ReportGuiRenderError("skin broke");
  ReportGuiRenderError("skin broke");
  ReportGuiRenderError("font broke");
  ReportGuiRenderError("skin broke", "Exception in TGLCustomControl InternalRender function");
  EXPECT_FALSE(std::filesystem::exists(log));  // nothing shown while drawing
  // The queued boxes come up from the FLTK event loop, so it has to turn a few times before the
  // log is read.
  for (int i = 0; i < 20; ++i) Fl::wait(0.01);
  std::ifstream in(log);
  std::stringstream lines;
  lines << in.rdbuf();
  EXPECT_EQ(lines.str(),
            "Exception in GuiComponents InternalRender function|0|skin broke\n"
            "Exception in GuiComponents InternalRender function|0|font broke\n"
            "Exception in TGLCustomControl InternalRender function|0|skin broke\n");
  SetDialogScript(saved);
  std::filesystem::remove(log);
}

}  // namespace
}  // namespace kv
