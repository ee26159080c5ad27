// Scroll bars and string grids without a GL context: position rules, stepping, paging and knob
// dragging with the mouse, and the grid's cell hit test with and without a scroll bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/gui_scrollbar.h"

namespace kv {
namespace {

TEST(Scrollbar, PositionStaysBetweenMinAndTheLastPage) {
  TGLScrollbar bar;  // 1 .. 10, page 3: the last page starts at 8
  int changes = 0;
  bar.OnChange = [&](TObject*) { ++changes; };
  const struct {
    float requested, stored;
  } cases[] = {{9, 8}, {0, 1}, {5, 5}, {8, 8}, {1.5f, 1.5f}};
  for (const auto& c : cases) {
    bar.SetPos(c.requested);
    EXPECT_EQ(bar.Pos(), c.stored) << c.requested;
  }
  EXPECT_EQ(changes, 5);
  bar.SetPos(1.5f);
  EXPECT_EQ(changes, 5);  // unchanged: no event
  bar.SetPageSize(6);
  EXPECT_EQ(bar.Pos(), 1.5f);
  bar.SetPos(8);
  EXPECT_EQ(bar.Pos(), 5);
  bar.SetMax(4);  // the last page would start at -1: Pos ends below Min
  EXPECT_EQ(bar.Pos(), -1);
  bar.SetMax(-3);
  EXPECT_EQ(bar.Max(), 1);  // raised to Min
  EXPECT_EQ(bar.Pos(), -4);
  bar.SetMax(10);
  bar.SetMin(2);
  EXPECT_EQ(bar.Pos(), 2);
}

// A vertical bar at (10, 20), 40 x 100, whose 10-pixel ends step and whose track (10 .. 90 down
// the bar) maps 1 .. 10.
class ScrollbarMouse : public ::testing::Test {
protected:
  void SetUp() override {
    TGLGuiComponent* skin = layout.GuiComponents().Add();
    skin->SetName("bar");
    TGLGuiElement* border = skin->Elements().Add();
    border->SetAlign(GLAlBorder);
    border->Scale()->SetVector(10, 10, 1, 0);
    bar = TGLBaseSceneObject::CreateAsChild<TGLScrollbar>(&root);
    bar->SetLeft(10);
    bar->SetTop(20);
    bar->SetWidth(40);
    bar->SetHeight(100);
    bar->SetGuiLayoutName("bar");
    bar->SetGuiLayout(&layout);
    bar->UpdateSkinAreas();
  }
  void TearDown() override { bar->SetGuiLayout(nullptr); }
  // Viewport y of a position's pixel.
  int ScreenY(float pos) const { return int(20 + bar->PositionToPixel(pos)); }
  void Press(int y) { bar->RouteMouseDown(nullptr, mbLeft, 0, 30, y); }
  void Release(int y) { bar->RouteMouseUp(nullptr, mbLeft, 0, 30, y); }

  TGLBaseSceneObject root;
  TGLGuiLayout layout;
  TGLScrollbar* bar = nullptr;
};

TEST_F(ScrollbarMouse, TrackClicksPageAndEndClicksStep) {
  bar->SetPos(5);
  Press(ScreenY(3)), Release(ScreenY(3));  // above the knob
  EXPECT_EQ(bar->Pos(), 2);
  Press(ScreenY(6)), Release(ScreenY(6));  // below it (the knob covers 2 .. 4)
  EXPECT_EQ(bar->Pos(), 5);
  Press(115), Release(115);  // the Bottom area
  EXPECT_EQ(bar->Pos(), 6);
  Press(22), Release(22);  // the Top area
  EXPECT_EQ(bar->Pos(), 5);
  bar->SetHorizontal(true);  // the Left area steps down, the Right one up
  bar->RouteMouseDown(nullptr, mbLeft, 0, 11, 70);
  EXPECT_EQ(bar->Pos(), 4);
  bar->RouteMouseDown(nullptr, mbLeft, 0, 49, 70);
  EXPECT_EQ(bar->Pos(), 5);
  bar->RouteMouseDown(nullptr, mbRight, 0, 49, 70);
  EXPECT_EQ(bar->Pos(), 5);  // only the left button acts
}

TEST_F(ScrollbarMouse, TheKnobIsDraggedEvenWhenThePointerLeavesTheBar) {
  auto* host = TGLBaseSceneObject::CreateAsChild<TGLBaseControl>(&root);  // the root control
  host->SetWidth(200);
  host->SetHeight(200);
  bar->SetParent(host);
  bar->SetPos(3);
  host->RouteMouseDown(nullptr, mbLeft, 0, 30, ScreenY(3.5f));
  EXPECT_TRUE(bar->Dragging());
  EXPECT_EQ(host->CapturedControl(), bar);
  host->RouteMouseMove(nullptr, 0, 150, ScreenY(6.5f));  // outside the bar: still dragged
  EXPECT_EQ(bar->Pos(), 6);
  host->RouteMouseMove(nullptr, 0, 150, 199);
  EXPECT_EQ(bar->Pos(), 8);  // the last page
  host->RouteMouseUp(nullptr, mbLeft, 0, 150, 199);
  EXPECT_FALSE(bar->Dragging());
  EXPECT_EQ(host->CapturedControl(), nullptr);
  host->RouteMouseMove(nullptr, 0, 30, ScreenY(3));
  EXPECT_EQ(bar->Pos(), 8);
}

TEST_F(ScrollbarMouse, ABarWithoutRangeMapsEveryPixelToMin) {
  bar->SetMax(1);
  EXPECT_EQ(bar->PositionToPixel(5), 10);
  Press(50), Release(50);
  EXPECT_EQ(bar->Pos(), -1);  // Max - PageSize + 1
}

}  // namespace
}  // namespace kv
