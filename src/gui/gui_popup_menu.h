// A popup menu of text lines: the pointer highlights a line, a left click on one runs OnClick and
// hides the menu. The menu grows or shrinks so that its Center area holds every line, and hides
// itself when it loses the focus or, while captured, on a click outside it.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "gui/gui_control.h"

namespace kv {

using TGLPopupMenuClick = std::function<void(TObject* sender, int index, const std::string& menuItemText)>;

class TGLPopupMenu : public TGLFocusControl {
  KV_CLASS(TGLPopupMenu)
public:
  explicit TGLPopupMenu(TComponent* owner = nullptr);

  const std::vector<std::string>& MenuItems() const { return menuItems_; }
  // Copies the lines; the height follows them.
  void SetMenuItems(const std::vector<std::string>& items);
  void AddMenuItem(const std::string& text);
  int SelIndex() const { return selIndex_; }
  void SetSelIndex(int index);
  float MarginSize() const { return marginSize_; }
  void SetMarginSize(float margin);
  // The height the next draw ends with; -1 when none is pending.
  float PendingHeight() const { return pendingHeight_; }

  // A left click on a line runs OnClick and hides the menu; OnMouseDown is not fired.
  void FireMouseDown(TShiftState shift, TGLMouseButton button, int x, int y) override;
  // Highlights the line under the pointer; OnMouseMove is not fired.
  void FireMouseMove(TShiftState shift, int x, int y) override;
  // A press the menu does not take while its root has it captured releases the capture and moves
  // the focus on.
  bool RouteMouseDown(TObject* sender, TGLMouseButton button, TShiftState shift, int x, int y) override;
  // Losing the focus hides the menu (outside design time).
  void SetFocused(bool focused) override;
  // Draws, then takes the height the drawing found for its lines.
  void DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) override;

  TGLPopupMenuClick OnClick;

protected:
  void InternalRender(TRenderContextInfo& rci) override;

private:
  // The Center area, or the whole control of `height` pixels without skin component.
  TGUISkinArea LineArea(float height) const;
  // The line under control pixel (x, y); -1 outside the Center area or without a font.
  int LineAt(float x, float y);
  // The height at which the Center area holds every line, from the area of the current height.
  float NeededHeight(const TGUISkinArea& area, float height);
  void ItemsChanged();

  std::vector<std::string> menuItems_;
  int selIndex_ = 0;
  float marginSize_ = 0;
  float pendingHeight_ = -1;
};

}  // namespace kv
