// The popup menu: line hit tests, the click event, hiding, and drawing sized to its lines.
#include "gui/gui_popup_menu.h"

#include <cmath>

#include "core/math/scalar_math.h"

namespace kv {

TGLPopupMenu::TGLPopupMenu(TComponent* owner) : TGLFocusControl(owner) {}

void TGLPopupMenu::SetMenuItems(const std::vector<std::string>& items) {
  menuItems_ = items;
  ItemsChanged();
  SignalChange(this);
}

void TGLPopupMenu::AddMenuItem(const std::string& text) {
  menuItems_.push_back(text);
  ItemsChanged();
}

void TGLPopupMenu::SetSelIndex(int index) {
  if (index == selIndex_) return;
  selIndex_ = index;
  SignalChange(this);
}

void TGLPopupMenu::SetMarginSize(float margin) {
  if (margin == marginSize_) return;
  marginSize_ = margin;
  SignalChange(this);
}

// Areas awaiting a rebuild are stale: the next draw sizes the menu instead.
void TGLPopupMenu::ItemsChanged() {
  if (NeedsRebuild() || !BitmapFont()) return;
  const float needed = NeededHeight(LineArea(Height()), Height());
  if (needed != Height()) SetHeight(needed);
}

// Without skin component the lines fill the control: sizing from an empty area would grow the
// menu at every draw.
TGUISkinArea TGLPopupMenu::LineArea(float height) const {
  if (!SkinComponent()) return {0, 0, Width(), height};
  return SkinAreas()[GLAlCenter];
}

float TGLPopupMenu::NeededHeight(const TGUISkinArea& area, float height) {
  const int inner = RoundToInt(area.Y2 - area.Y1 + 0.499);
  const int need = int(menuItems_.size()) * BitmapFont()->CharHeight();
  return inner == need ? height : float(need) + Height() - float(inner);
}

int TGLPopupMenu::LineAt(float x, float y) {
  TGLCustomBitmapFont* font = BitmapFont();
  if (!font || font->CharHeight() <= 0) return -1;
  UpdateSkinAreas();
  const TGUISkinArea area = LineArea(Height());
  if (x < area.X1 || x > area.X2 || y < area.Y1 || y > area.Y2) return -1;
  return int(std::trunc((y - area.Y1) / float(font->CharHeight())));
}

void TGLPopupMenu::FireMouseDown(TShiftState, TGLMouseButton button, int x, int y) {
  if (button != mbLeft) return;
  const int index = LineAt(float(x) - Left(), float(y) - Top());
  if (index < 0 || index >= int(menuItems_.size())) return;
  if (OnClick) OnClick(this, index, menuItems_[size_t(index)]);
  SetVisible(false);
}

void TGLPopupMenu::FireMouseMove(TShiftState, int x, int y) {
  const int index = LineAt(float(x) - Left(), float(y) - Top());
  if (index >= 0) SetSelIndex(index);
}

bool TGLPopupMenu::RouteMouseDown(TObject* sender, TGLMouseButton button, TShiftState shift, int x, int y) {
  const bool handled = TGLFocusControl::RouteMouseDown(sender, button, shift, x, y);
  if (!handled) {
    TGLBaseControl* root = RootControl();
    if (root && root->CapturedControl() == this) {
      root->CaptureMouse(nullptr);
      FocusBackward();  // another control taking the focus hides the menu
    }
  }
  return handled;
}

void TGLPopupMenu::SetFocused(bool focused) {
  TGLFocusControl::SetFocused(focused);
  if (!focused && !InState(csDesigning)) SetVisible(false);
}

void TGLPopupMenu::DrawContent(TRenderContextInfo& rci, bool drawSelf, bool drawChildren) {
  TGLFocusControl::DrawContent(rci, drawSelf, drawChildren);
  if (pendingHeight_ < 0) return;
  const float height = pendingHeight_;
  pendingHeight_ = -1;
  SetHeight(height);
}

// A pass whose Center area cannot hold the lines draws again at the height that can. A skin whose
// Center area does not grow with the control would never agree: the second pass is the last.
void TGLPopupMenu::InternalRender(TRenderContextInfo& rci) {
  for (int pass = 0; pass < 2; ++pass) {
    const float height = pendingHeight_ >= 0 ? pendingHeight_ : Height();
    try {
      if (TGLGuiComponent* skin = SkinComponent())
        skin->RenderToArea(0, 0, Width(), height, Areas(), NeedsRebuild() || pendingHeight_ >= 0, 1);
    } catch (const std::exception& e) {
      ReportGuiRenderError(e.what());
    }
    TGLCustomBitmapFont* font = BitmapFont();
    if (!font || menuItems_.empty()) return;
    const TGUISkinArea area = LineArea(height);
    const float needed = NeededHeight(area, height);
    if (needed != height) {
      if (needed == pendingHeight_) return;
      pendingHeight_ = needed;
      continue;
    }
    for (int i = 0; i < int(menuItems_.size()); ++i) {
      const float lineTop = area.Y1 + float(i * font->CharHeight());
      DrawTextAt(rci, menuItems_[size_t(i)], area.X1 + marginSize_, -lineTop,
                 i == selIndex_ ? FocusedColor() : DefaultColor());
    }
    return;
  }
}

}  // namespace kv
