// Scroll bars and string grids without a GL context: position rules, stepping, paging and knob
// dragging with the mouse, and the grid's cell hit test with and without a scroll bar.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/gui_scrollbar.h"
#include "gui/gui_string_grid.h"
#include "platform/exceptions.h"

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

// A grid at (50, 40) with a font, no skin component, a header line and 16-pixel rows: its three
// rows lie at y 16 .. 63, its columns of 30 pixels after a 5-pixel margin at x 0 .. 65.
class GridCells : public ::testing::Test {
protected:
  void SetUp() override {
    font.SetCharHeight(16);
    grid->SetLeft(50);
    grid->SetTop(40);
    grid->SetWidth(100);
    grid->SetHeight(80);
    grid->SetBitmapFont(&font);
    grid->SetRowHeight(16);
    grid->SetMarginSize(5);
    grid->SetColumnSize(30);
    grid->SetColumns({"name", "score"});
    grid->SetRowCount(3);
  }
  void TearDown() override { grid->SetBitmapFont(nullptr); }

  TGLBitmapFont font;
  TGLBaseSceneObject root;
  TGLStringGrid* grid = TGLBaseSceneObject::CreateAsChild<TGLStringGrid>(&root);
};

TEST_F(GridCells, ClicksSelectTheCellUnderThePointerOrNothing) {
  const struct {
    int x, y;
    bool hit;
    int column, row;
  } cases[] = {{10, 20, true, 0, 0}, {0, 16, true, 0, 0},   {35, 20, true, 0, 0}, {36, 20, true, 1, 0},
               {65, 63, true, 1, 2}, {66, 20, false, 0, 0}, {10, 15, false, 0, 0}, {10, 70, false, 0, 0}};
  for (const auto& c : cases) {
    const auto cell = grid->CellAt(c.x, c.y);
    ASSERT_EQ(cell.has_value(), c.hit) << c.x << "," << c.y;
    if (cell) {
      EXPECT_EQ((std::pair{cell->Column, cell->Row}), (std::pair{c.column, c.row})) << c.x << "," << c.y;
    }
  }
  grid->RouteMouseDown(nullptr, mbLeft, 0, 50 + 40, 40 + 40);
  EXPECT_EQ(grid->SelCol(), 1);
  EXPECT_EQ(grid->SelRow(), 1);
  EXPECT_TRUE(grid->Focused());
  grid->RouteMouseDown(nullptr, mbLeft, 0, 55, 40 + 70);  // below the rows: the selection stays
  EXPECT_EQ(grid->SelRow(), 1);
  grid->SetRowHeight(0);
  EXPECT_FALSE(grid->CellAt(10, 20).has_value());  // rows without height hold nothing
  grid->SetRowHeight(16);
  grid->SetBitmapFont(nullptr);
  EXPECT_FALSE(grid->CellAt(10, 20).has_value());  // without a font there are no cells
}

TEST_F(GridCells, AScrolledGridReportsRowsFromTheBarsPositionAndLetsGoOfAFreedBar) {
  auto* bar = new TGLScrollbar(nullptr);
  grid->SetScrollbar(bar);
  grid->SetRowCount(12);
  EXPECT_EQ(bar->Max(), 12);
  bar->SetPos(5);
  EXPECT_EQ(grid->CellAt(10, 20)->Row, 4);
  EXPECT_EQ(grid->CellAt(10, 40)->Row, 5);
  delete bar;
  EXPECT_EQ(grid->Scrollbar(), nullptr);
  EXPECT_EQ(grid->CellAt(10, 40)->Row, 1);
}

TEST_F(GridCells, CellTextsOfMissingRowsOrColumnsAreEmpty) {
  grid->SetCell(1, 2, "9");
  grid->SetRow(0, {"ann", "4"});
  EXPECT_EQ(grid->Cell(1, 2), "9");
  EXPECT_EQ(grid->Cell(0, 2), "");
  EXPECT_EQ(grid->Cell(0, 0), "ann");
  EXPECT_EQ(grid->Cell(5, 0), "");
  EXPECT_EQ(grid->Cell(0, -1), "");
  EXPECT_EQ(grid->Cell(0, 3), "");
  EXPECT_THROW(grid->SetCell(0, 3, "x"), EListError);
  grid->SetRowCount(1);
  EXPECT_EQ(grid->Cell(1, 2), "");
  grid->SetColumnSize(12);
  EXPECT_EQ(grid->Columns()[1].Width, 12);
}

}  // namespace
}  // namespace kv
