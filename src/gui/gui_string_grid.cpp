// The string grid: columns, rows and selection, the cell hit test and the drawing of the lines
// the scroll bar shows.
#include "gui/gui_string_grid.h"

#include <algorithm>

#include "core/material/color_conversion.h"
#include "core/math/scalar_math.h"
#include "gui/gui_scrollbar.h"
#include "platform/exceptions.h"

namespace kv {

namespace {
// Keeps a text table and draws it in a bitmap font, column by column, with the scroll bar deciding
// which rows appear. Row and column indices start at 0 while the bar's Pos starts at 1, so drawing
// and hit testing both subtract 1. Changing setters end in SignalChange or RequestRedraw, and the
// bar is placed and sized only while the grid is drawn. The grid does not own the bar: a watcher
// pointer one way and a free notification the other keep both sides from using a destroyed
// partner.
[[noreturn]] void IndexOutOfBounds(int index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}
}  // namespace

TGLStringGrid::TGLStringGrid(TComponent* owner) : TGLFocusControl(owner) {}

// Detaching resets the bar's watcher, which would otherwise still point at this destroyed grid.
TGLStringGrid::~TGLStringGrid() { SetScrollbar(nullptr); }

// Only the titles are replaced: rows and selection stay, and widths set earlier for single columns
// are lost.
void TGLStringGrid::SetColumns(const std::vector<std::string>& titles) {
  columns_.clear();
  for (const std::string& title : titles) columns_.push_back({title, columnSize_});
  SignalChange(this);
}

void TGLStringGrid::AddColumn(const std::string& title) {
  columns_.push_back({title, columnSize_});
  SignalChange(this);
}

void TGLStringGrid::SetColumnWidth(int column, int width) {
  if (column < 0 || column >= int(columns_.size())) IndexOutOfBounds(column);
  columns_[size_t(column)].Width = width;
  SignalChange(this);
}

// A negative count becomes 0. StoreMax changes the bar's Max without clamping its Pos, and the
// selection is left alone, so SelRow may then name a row that is gone.
void TGLStringGrid::SetRowCount(int count) {
  rows_.resize(size_t(std::max(count, 0)));
  if (scrollbar_) scrollbar_->StoreMax(float(rows_.size()));
  SignalChange(this);
}

const std::vector<std::string>& TGLStringGrid::Row(int row) const {
  if (row < 0 || row >= RowCount()) IndexOutOfBounds(row);
  return rows_[size_t(row)];
}

std::vector<std::string>& TGLStringGrid::MutableRow(int row) {
  if (row < 0 || row >= RowCount()) IndexOutOfBounds(row);
  return rows_[size_t(row)];
}

void TGLStringGrid::SetRow(int row, std::vector<std::string> cells) {
  MutableRow(row) = std::move(cells);
  SignalChange(this);
}

void TGLStringGrid::SetCell(int column, int row, const std::string& text) {
  if (column < 0) IndexOutOfBounds(column);
  std::vector<std::string>& cells = MutableRow(row);
  // Grows only this row and fills the gap with empty strings: setting column 4 in a row of 2 cells
  // makes 5, with 2 and 3 empty. The column is not compared with the column list.
  if (column >= int(cells.size())) cells.resize(size_t(column) + 1);
  cells[size_t(column)] = text;
  SignalChange(this);
}

std::string TGLStringGrid::Cell(int column, int row) const {
  if (row < 0 || row >= RowCount() || column < 0) return {};
  const std::vector<std::string>& cells = rows_[size_t(row)];
  return column < int(cells.size()) ? cells[size_t(column)] : std::string();
}

void TGLStringGrid::SetSelCol(int column) {
  if (column == selCol_) return;
  selCol_ = column;
  SignalChange(this);
}

void TGLStringGrid::SetSelRow(int row) {
  if (row == selRow_) return;
  selRow_ = row;
  SignalChange(this);
}

void TGLStringGrid::SetRowSelect(bool rowSelect) {
  rowSelect_ = rowSelect;
  SignalChange(this);
}

void TGLStringGrid::SetDrawHeader(bool drawHeader) {
  drawHeader_ = drawHeader;
  SignalChange(this);
}

void TGLStringGrid::SetHeaderColor(uint32_t color) {
  headerColor_ = ColorVectorFromTColor(color, 1);
  RequestRedraw(true);
}

void TGLStringGrid::SetMarginSize(int margin) {
  if (margin == marginSize_) return;
  marginSize_ = margin;
  RequestRedraw(true);
}

void TGLStringGrid::SetColumnSize(int width) {
  // An unchanged size leaves here, so widths given by SetColumnWidth survive; a new size
  // overwrites them all.
  if (width == columnSize_) return;
  columnSize_ = width;
  for (TGLGridColumn& column : columns_) column.Width = width;
  RequestRedraw(true);
}

void TGLStringGrid::SetRowHeight(int height) {
  if (height == rowHeight_) return;
  rowHeight_ = height;
  RequestRedraw(true);
}

void TGLStringGrid::SetScrollbar(TGLScrollbar* scrollbar) {
  if (scrollbar == scrollbar_) return;
  // The old bar is released in both directions before the pointer moves on; afterwards the grid
  // could no longer reach it.
  if (scrollbar_) {
    scrollbar_->SetWatcher(nullptr);
    RemoveFreeNotification(scrollbar_);
  }
  scrollbar_ = scrollbar;
  if (scrollbar_) {
    FreeNotification(scrollbar_);
    scrollbar_->SetWatcher(this);
  }
}

void TGLStringGrid::SetGuiLayout(TGLGuiLayout* layout) {
  TGLFocusControl::SetGuiLayout(layout);
  if (scrollbar_) scrollbar_->SetGuiLayout(layout);
}

// The null test matters because scrollbar_ may be null too: without it, a null sender on a grid
// with no bar would be taken for the bar.
void TGLStringGrid::SignalChange(TObject* sender) {
  // A change of the scroll bar rebuilds the grid.
  TGLFocusControl::SignalChange(sender != nullptr && sender == scrollbar_ ? this : sender);
}

void TGLStringGrid::Notification(TComponent* component, TOperation operation) {
  // Only the pointer is dropped, as the bar is going away and needs no watcher reset. Later draws
  // and hit tests then take the path without a bar.
  if (operation == opRemove && component != nullptr && component == scrollbar_) scrollbar_ = nullptr;
  TGLFocusControl::Notification(component, operation);
}

// Works on control pixels and refreshes the skin areas first, so it does not depend on an earlier
// draw. The header line counts as above the cells and gives no cell.
std::optional<TGLGridCell> TGLStringGrid::CellAt(int x, int y) {
  if (!BitmapFont()) return std::nullopt;
  UpdateSkinAreas();
  const TGUISkinArea& center = SkinAreas()[GLAlCenter];
  const int left = SkinComponent() ? RoundToInt(center.X1) : 0;
  int top = SkinComponent() ? RoundToInt(center.Y1) : 0;
  if (drawHeader_) top += rowHeight_;
  if (y < top || x < left || rowHeight_ <= 0) return std::nullopt;
  int edge = left + marginSize_, column = -1;
  // Stops at the first column whose right edge reaches x. With left 0, margin 4 and widths 50 and
  // 80 the edges are 54 and 134, so x = 54 is column 0 and x = 55 column 1. Pixels in the margin
  // also fall to column 0.
  for (int i = 0; i < int(columns_.size()) && column < 0; ++i) {
    edge += columns_[size_t(i)].Width;
    if (edge >= x) column = i;
  }
  const int line = (y - top) / rowHeight_;
  if (column < 0 || line >= RowCount()) return std::nullopt;
  return TGLGridCell{column, scrollbar_ ? line + RoundToInt(scrollbar_->Pos()) - 1 : line};
}

void TGLStringGrid::FireMouseDown(TShiftState shift, TGLMouseButton button, int x, int y) {
  TakeFocus();
  // The pointer comes in the coordinates of Left and Top, so these are subtracted to get control
  // pixels. A press outside the cells keeps the selection, and the base handler receives the
  // untouched coordinates.
  if (auto cell = CellAt(RoundToInt(float(x) - Left()), RoundToInt(float(y) - Top()))) {
    SetSelCol(cell->Column);
    SetSelRow(cell->Row);
  }
  TGLFocusControl::FireMouseDown(shift, button, x, y);
}

// Reads the skin areas as they stand, without the refresh CellAt makes; InternalRender calls it
// after RenderSkin.
TGLStringGrid::TInnerRect TGLStringGrid::InnerRect() const {
  if (!SkinComponent()) return {0, 0, RoundToInt(Width()), RoundToInt(Height())};
  const TGUISkinArea& c = SkinAreas()[GLAlCenter];
  return {RoundToInt(c.X1), RoundToInt(c.Y1), RoundToInt(c.X2), RoundToInt(c.Y2)};
}

// The bar stands inside the grid's inner rectangle; a RowHeight of 0 gives it an empty page and
// shows no rows rather than dividing by zero.
void TGLStringGrid::VisibleRows(const TInnerRect& inner, int& first, int& last) {
  if (!scrollbar_) {
    first = 0, last = RowCount() - 1;
    return;
  }
  scrollbar_->SetLeft(Left() + float(inner.Right) - scrollbar_->Width());
  scrollbar_->SetTop(Top() + float(inner.Top));
  scrollbar_->SetHeight(float(inner.Bottom - inner.Top));
  // Whole rows that fit, less one for the header: 200 pixels at 20 a row give 10 - 1 = 9.
  const int page = rowHeight_ > 0 ? (inner.Bottom - inner.Top) / rowHeight_ - (drawHeader_ ? 1 : 0) : 0;
  scrollbar_->SetPageSize(float(page));
  // Pos and PageSize are read back from the bar after the new page is set, so the rows follow the
  // values it holds. Pos 4 with a page of 9 gives first 3 and last 3 + 9 - 1 = 11, cut to the last
  // existing row.
  first = RoundToInt(scrollbar_->Pos() - 1);
  last = std::min(RoundToInt(float(first) + scrollbar_->PageSize() - 1), RowCount() - 1);
}

void TGLStringGrid::InternalRender(TRenderContextInfo& rci) {
  // A skin that fails to draw is reported and the text still follows.
  try {
    RenderSkin(SkinComponent());
  } catch (const std::exception& e) {
    ReportGuiRenderError(e.what());
  }
  if (!BitmapFont()) return;
  const TInnerRect inner = InnerRect();
  int first = 0, last = -1;
  VisibleRows(inner, first, last);
  float x = float(inner.Left + marginSize_);
  for (int i = 0; i < int(columns_.size()); ++i) {
    float lineTop = float(inner.Top);
    if (drawHeader_) {
      // Line tops are counted downwards and negated for DrawTextAt. The title is drawn at the
      // inner top whatever the bar's position, so it does not scroll with the rows.
      DrawTextAt(rci, columns_[size_t(i)].Title, x, -lineTop, headerColor_);
      lineTop += float(rowHeight_);
    }
    for (int j = first; j <= last; ++j) {
      // j is the row index in the whole table, not the line on screen, so the highlight moves with
      // its row when the grid scrolls.
      const bool selected = j == selRow_ && (rowSelect_ || i == selCol_);
      DrawTextAt(rci, Cell(i, j), x, -lineTop, selected ? FocusedColor() : DefaultColor());
      lineTop += float(rowHeight_);
    }
    x += float(columns_[size_t(i)].Width);
  }
}

}  // namespace kv
