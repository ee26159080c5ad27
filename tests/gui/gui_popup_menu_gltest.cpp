// The GUI popup menu under a real context: it grows until its Center area holds every line, the
// pointer highlights a line, a click runs OnClick with the line and hides the menu; and it hides
// when a click outside takes the focus from it.
#include <gtest/gtest.h>

#include <string>

#include "gui/gui_controls.h"
#include "gui/gui_popup_menu.h"
#include "render_fixture.h"
#include "support/rgb_colours.h"

namespace kv {
namespace {

class PopupMenu : public ScreenRender {
protected:
  void SetUp() override {
    ScreenRender::SetUp();
    if (IsSkipped()) return;
    UseSkinPicture(layout, FramedSkin());
    AddSkinComponent(layout, "menu", true);
    MakeSquareGlyphFont(font);
    // 60 x 20 at (20, 20) with 8-pixel frames: a Center area 4 pixels high for 8-pixel lines.
    menu->SetLeft(20), menu->SetTop(20), menu->SetWidth(60), menu->SetHeight(20);
    menu->SetBitmapFont(&font);
    menu->SetDefaultColor(0x0000FF);
    menu->SetFocusedColor(0x000000);
    menu->SetGuiLayoutName("menu");
    menu->SetMenuItems({"A", "BB", "CCC"});
    menu->SetGuiLayout(&layout);
  }
  void TearDown() override {
    menu->SetGuiLayout(nullptr);
    menu->SetBitmapFont(nullptr);
  }

  TGLGuiLayout layout;
  TGLBitmapFont font;
  TGLPopupMenu* menu = TGLBaseSceneObject::CreateAsChild<TGLPopupMenu>(Root());
};

TEST_F(PopupMenu, GrowsToHoldItsLinesAndTheHighlightFollowsThePointer) {
  viewer->Render();
  EXPECT_EQ(menu->Height(), 40);  // 3 lines of 8 pixels in a Center area 20 pixels shorter
  EXPECT_EQ(ScreenPixel(30, 30), kBlack);  // line 0, highlighted
  EXPECT_EQ(ScreenPixel(41, 38), kRed);  // line 1, second square
  EXPECT_EQ(ScreenPixel(50, 46), kRed);  // line 2, third square
  EXPECT_EQ(ScreenPixel(60, 46), kWhite);
  EXPECT_EQ(ScreenPixel(50, 59), (Rgb3{0, 255, 0}));  // the bottom frame
  EXPECT_TRUE(IsBackground(50, 60));

  menu->RouteMouseMove(nullptr, 0, 40, 38);
  EXPECT_EQ(menu->SelIndex(), 1);
  viewer->Render();
  EXPECT_EQ(ScreenPixel(30, 30), kRed);
  EXPECT_EQ(ScreenPixel(41, 38), kBlack);

  menu->SetMenuItems({"A", "B"});  // areas are up to date: the menu shrinks at once
  EXPECT_EQ(menu->Height(), 32);
}

TEST_F(PopupMenu, ALeftClickOnALineRunsOnClickAndHidesTheMenu) {
  viewer->Render();
  std::vector<std::string> clicks;
  menu->OnClick = [&](TObject* sender, int index, const std::string& text) {
    EXPECT_EQ(sender, menu);
    clicks.push_back(std::to_string(index) + " " + text);
  };
  bool mouseDown = false;
  menu->OnMouseDown = [&](TObject*, TGLMouseButton, TShiftState, int, int) { mouseDown = true; };
  menu->RouteMouseDown(nullptr, mbRight, 0, 40, 46);
  menu->RouteMouseDown(nullptr, mbLeft, 0, 40, 22);  // on the top frame: no line
  EXPECT_TRUE(clicks.empty());
  EXPECT_TRUE(menu->Visible());
  menu->RouteMouseDown(nullptr, mbLeft, 0, 40, 46);
  EXPECT_EQ(clicks, (std::vector<std::string>{"2 CCC"}));
  EXPECT_FALSE(menu->Visible());
  EXPECT_FALSE(mouseDown);
  viewer->Render();
  EXPECT_TRUE(IsBackground(50, 46));
}

TEST_F(PopupMenu, WithoutSkinComponentTheLinesFillTheMenuWhichKeepsItsSize) {
  menu->SetGuiLayoutName("");
  for (int frame = 0; frame < 3; ++frame) viewer->Render();
  EXPECT_EQ(menu->Height(), 24);
  EXPECT_EQ(ScreenPixel(22, 22), kBlack);  // line 0 from the top-left corner
  EXPECT_EQ(ScreenPixel(40, 38), kRed);  // line 2
  EXPECT_TRUE(IsBackground(40, 44));
}

TEST(GuiPopupMenu, AClickOutsideWhileCapturedMovesTheFocusOnAndHidesIt) {
  TGLBaseSceneObject root;
  auto* host = TGLBaseSceneObject::CreateAsChild<TGLPanel>(&root);
  host->SetWidth(200), host->SetHeight(200);
  auto* edit = TGLBaseSceneObject::CreateAsChild<TGLEdit>(host);
  edit->SetLeft(10), edit->SetTop(10), edit->SetWidth(50), edit->SetHeight(20);
  auto* menu = TGLBaseSceneObject::CreateAsChild<TGLPopupMenu>(host);
  menu->SetLeft(100), menu->SetTop(100), menu->SetWidth(50), menu->SetHeight(50);
  menu->TakeFocus();
  host->CaptureMouse(menu);
  host->RouteMouseDown(nullptr, mbLeft, 0, 120, 120);  // inside: the menu keeps everything
  EXPECT_TRUE(menu->Visible());
  EXPECT_EQ(host->CapturedControl(), menu);
  host->RouteMouseDown(nullptr, mbLeft, 0, 180, 20);
  EXPECT_EQ(host->CapturedControl(), nullptr);
  EXPECT_EQ(host->FocusedControl(), edit);
  EXPECT_FALSE(menu->Visible());
}

}  // namespace
}  // namespace kv
