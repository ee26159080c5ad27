// A string grid scrolled by its scroll bar under a real context: the knob's skin stands at the
// bar's position, and a click on the track below the knob moves knob and lines by a page.
#include <gtest/gtest.h>

#include <string>

#include "gui/gui_scrollbar.h"
#include "gui/gui_string_grid.h"
#include "render_fixture.h"
#include "support/rgb_colours.h"

namespace kv {
namespace {

class ScrolledGrid : public ScreenRender {
protected:
  void SetUp() override {
    ScreenRender::SetUp();
    if (IsSkipped()) return;
    UseSkinPicture(layout, FramedSkin());
    AddSkinComponent(layout, "bar", true);
    AddSkinComponent(layout, "knob", false);

    MakeSquareGlyphFont(font);
    // Rows of 1 to 4 squares, 10 pixels apart; a page of the 100-pixel grid is 10 rows.
    grid->SetLeft(10), grid->SetTop(10), grid->SetWidth(100), grid->SetHeight(100);
    grid->SetBitmapFont(&font);
    grid->SetDefaultColor(0xFFFFFF);
    grid->SetDrawHeader(false);
    grid->SetRowHeight(10);
    grid->SetColumnSize(60);
    grid->SetColumns({"squares"});
    grid->SetSelRow(-1);
    bar->SetWidth(24);
    bar->SetGuiLayoutName("bar");
    bar->SetGuiLayoutKnobName("knob");
    grid->SetScrollbar(bar);
    grid->SetRowCount(20);
    for (int j = 0; j < 20; ++j) grid->SetCell(0, j, std::string(size_t(j % 4 + 1), 'A'));
    grid->SetGuiLayout(&layout);
  }
  void TearDown() override {
    grid->SetGuiLayout(nullptr);
    grid->SetBitmapFont(nullptr);
  }

  TGLGuiLayout layout;
  TGLBitmapFont font;
  TGLStringGrid* grid = TGLBaseSceneObject::CreateAsChild<TGLStringGrid>(Root());
  TGLScrollbar* bar = TGLBaseSceneObject::CreateAsChild<TGLScrollbar>(grid);
};

TEST_F(ScrolledGrid, ATrackClickBelowTheKnobMovesKnobAndLinesByAPage) {
  viewer->Render();
  // The bar stands along the grid's right edge: (86, 10), 24 x 100; its track runs 18 .. 102.
  EXPECT_EQ(bar->Left(), 86);
  EXPECT_EQ(bar->Height(), 100);
  EXPECT_EQ(bar->PageSize(), 10);
  EXPECT_EQ(ScreenPixel(98, 30), kYellow);  // the knob: 10 of 20 rows, from the top
  EXPECT_EQ(ScreenPixel(98, 80), kWhite);
  EXPECT_EQ(ScreenPixel(86, 50), (Rgb3{0, 255, 0}));  // the frame
  EXPECT_EQ(ScreenPixel(13, 13), kWhite);  // row 0: one square
  EXPECT_TRUE(IsBackground(31, 13));

  grid->RouteMouseDown(nullptr, mbLeft, 0, 98, 90);
  grid->RouteMouseUp(nullptr, mbLeft, 0, 98, 90);
  EXPECT_EQ(bar->Pos(), 11);
  viewer->Render();
  EXPECT_EQ(ScreenPixel(98, 30), kWhite);
  EXPECT_EQ(ScreenPixel(98, 80), kYellow);
  EXPECT_EQ(ScreenPixel(31, 13), kWhite);  // row 10: three squares
  EXPECT_TRUE(IsBackground(40, 13));
  EXPECT_EQ(ScreenPixel(40, 23), kWhite);  // row 11: four
}

}  // namespace
}  // namespace kv
