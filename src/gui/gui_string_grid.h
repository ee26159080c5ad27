// A grid of text cells under optional column titles, with a selected cell or row, scrolled by an
// optional scroll bar that the grid places along its right edge.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "gui/gui_control.h"

namespace kv {

class TGLScrollbar;

struct TGLGridColumn {
  std::string Title;
  int Width = 0;  // pixels
};

struct TGLGridCell {
  int Column = 0, Row = 0;
};

class TGLStringGrid : public TGLFocusControl {
  KV_CLASS(TGLStringGrid)
public:
  explicit TGLStringGrid(TComponent* owner = nullptr);
  ~TGLStringGrid() override;

  const std::vector<TGLGridColumn>& Columns() const { return columns_; }
  // Copies the titles; every column gets ColumnSize pixels.
  void SetColumns(const std::vector<std::string>& titles);
  // Appends a column of ColumnSize pixels.
  void AddColumn(const std::string& title);
  // Raises EListError for a column that does not exist.
  void SetColumnWidth(int column, int width);

  int RowCount() const { return int(rows_.size()); }
  // Appends empty rows or frees the last ones; the scroll bar's Max becomes the count.
  void SetRowCount(int count);
  // The row's cells by column; raises EListError for a row that does not exist.
  const std::vector<std::string>& Row(int row) const;
  void SetRow(int row, std::vector<std::string> cells);
  // Sets one cell, widening the row as needed; raises EListError for a row that does not exist.
  void SetCell(int column, int row, const std::string& text);
  // The cell's text; empty when the row or the column does not exist.
  std::string Cell(int column, int row) const;

  int SelCol() const { return selCol_; }
  void SetSelCol(int column);
  int SelRow() const { return selRow_; }
  void SetSelRow(int row);
  // True: the whole selected row is highlighted; false: only the selected cell.
  bool RowSelect() const { return rowSelect_; }
  void SetRowSelect(bool rowSelect);
  // True: the column titles form a first line.
  bool DrawHeader() const { return drawHeader_; }
  void SetDrawHeader(bool drawHeader);
  const TVector4f& HeaderColor() const { return headerColor_; }
  void SetHeaderColor(uint32_t color);
  int MarginSize() const { return marginSize_; }
  void SetMarginSize(int margin);
  int ColumnSize() const { return columnSize_; }
  // Also gives every column this width.
  void SetColumnSize(int width);
  int RowHeight() const { return rowHeight_; }
  void SetRowHeight(int height);

  TGLScrollbar* Scrollbar() const { return scrollbar_; }
  // The grid follows the bar's changes and lets go of it when it is destroyed.
  void SetScrollbar(TGLScrollbar* scrollbar);

  // The cell under control pixel (x, y) (the scroll bar's offset included); none without a font,
  // above or left of the cells, below the last row or right of the last column.
  std::optional<TGLGridCell> CellAt(int x, int y);

  // Takes the focus and selects the cell under the pointer.
  void FireMouseDown(TShiftState shift, TGLMouseButton button, int x, int y) override;
  // The scroll bar draws with the grid's layout.
  void SetGuiLayout(TGLGuiLayout* layout) override;
  void SignalChange(TObject* sender) override;
  void Notification(TComponent* component, TOperation operation) override;

protected:
  void InternalRender(TRenderContextInfo& rci) override;

private:
  struct TInnerRect {
    int Left, Top, Right, Bottom;
  };
  // The Center area rounded, or the whole control without skin component.
  TInnerRect InnerRect() const;
  // Rows drawn from the first to the last; moves and sizes the scroll bar to the inner rectangle.
  void VisibleRows(const TInnerRect& inner, int& first, int& last);
  std::vector<std::string>& MutableRow(int row);

  std::vector<TGLGridColumn> columns_;
  std::vector<std::vector<std::string>> rows_;
  int selCol_ = 0, selRow_ = 0;
  bool rowSelect_ = true, drawHeader_ = true;
  TVector4f headerColor_{0, 0, 0, 0};
  int marginSize_ = 0, columnSize_ = 0, rowHeight_ = 0;
  TGLScrollbar* scrollbar_ = nullptr;
};

}  // namespace kv
