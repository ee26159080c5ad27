// The scroll bar: position rules, mouse stepping, paging and knob dragging, and its drawing.
#include "gui/gui_scrollbar.h"

#include <algorithm>

#include "core/math/scalar_math.h"

namespace kv {

// Keeps a position between Min and LastPos() and turns mouse input into changes of it. SetPos
// applies the limits, and the other setters call it when a new range or page leaves the position
// outside. Presses and drags are converted to positions through the skin's Center area, which
// serves as the track. FireMouseDown starts a drag by setting dragging_ and dragOffset_,
// FireMouseMove follows it and EndDrag finishes it, while the two Route methods keep events coming
// to the bar in between. The bar's own changes are passed on to watcher_.
TGLScrollbar::TGLScrollbar(TComponent* owner) : TGLFocusControl(owner) {}

void TGLScrollbar::SetMin(float min) {
  if (min == min_) return;
  min_ = min;
  if (pos_ < min_) SetPos(min_);
  SignalChange(this);
}

void TGLScrollbar::SetMax(float max) {
  if (max == max_) return;
  // Max never goes below Min: with Min 10, a request for 4 stores 10.
  max_ = std::max(max, min_);
  if (pos_ > LastPos()) SetPos(LastPos());
  SignalChange(this);
}

void TGLScrollbar::SetPos(float pos) {
  // Compares the requested value before the limits apply. At a last position of 10, a request for
  // 12 is cut back to 10 but still signals and runs OnChange.
  if (pos == pos_) return;
  pos_ = pos;
  if (pos_ < min_) pos_ = min_;
  if (pos_ > LastPos()) pos_ = LastPos();
  SignalChange(this);
  if (OnChange) OnChange(this);
}

void TGLScrollbar::SetPageSize(float pageSize) {
  if (pageSize == pageSize_) return;
  pageSize_ = pageSize;
  if (pos_ > LastPos()) SetPos(LastPos());
  SignalChange(this);
}

void TGLScrollbar::SetHorizontal(bool horizontal) {
  if (horizontal == horizontal_) return;
  horizontal_ = horizontal;
  SignalChange(this);
}

void TGLScrollbar::SetGuiLayoutKnobName(const std::string& name) {
  if (name == guiLayoutKnobName_) return;
  guiLayoutKnobName_ = name;
  // Runs even without a layout; only the rebuild and the redraw need one.
  ResolveSkins();
  if (!GuiLayout()) return;
  SetRebuild();
  RequestRedraw(true);
}

void TGLScrollbar::ResolveSkins() {
  TGLFocusControl::ResolveSkins();
  knobSkin_ = FindSkin(guiLayoutKnobName_);
}

void TGLScrollbar::SignalChange(TObject* sender) {
  TGLFocusControl::SignalChange(sender);
  // Only changes the bar signals itself are forwarded; a signal sent by the layout stops here.
  if (sender == this && watcher_) watcher_->SignalChange(this);
}

void TGLScrollbar::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component != nullptr && component == watcher_) watcher_ = nullptr;
  TGLFocusControl::Notification(component, operation);
}

// A bar whose Max equals its Min has no range: every pixel is position Min and Min sits at the
// track's start, where the ratio would otherwise divide by zero.
float TGLScrollbar::PositionToPixel(float pos) const {
  const TGUISkinArea& c = SkinAreas()[GLAlCenter];
  const float start = horizontal_ ? c.X1 : c.Y1, end = horizontal_ ? c.X2 : c.Y2;
  if (max_ == min_) return start;
  // With a track from 10 to 110, Min 0 and Max 50, position 20 gives 10 + 0.4 x 100 = 50.
  return start + (pos - min_) / (max_ - min_) * (end - start);
}

float TGLScrollbar::PixelToPosition(float pixel) const {
  const TGUISkinArea& c = SkinAreas()[GLAlCenter];
  const float start = horizontal_ ? c.X1 : c.Y1, end = horizontal_ ? c.X2 : c.Y2;
  // A track without length, as before the areas are first computed, would divide by zero.
  if (end == start) return min_;
  return min_ + (pixel - start) / (end - start) * (max_ - min_);
}

float TGLScrollbar::PointerPosition(int x, int y) const {
  // The areas are relative to the control, so its Left or Top is taken off first.
  return PixelToPosition(horizontal_ ? float(x) - Left() : float(y) - Top());
}

namespace {
// All four edges count as inside, so neighbouring areas share their border; FireMouseDown tests
// the centre first, which therefore wins.
bool InArea(const TGUISkinArea& a, float x, float y) { return x >= a.X1 && x <= a.X2 && y >= a.Y1 && y <= a.Y2; }
}  // namespace

void TGLScrollbar::FireMouseDown(TShiftState shift, TGLMouseButton button, int x, int y) {
  if (button == mbLeft) {
    // A press can come before the next draw, so the areas are brought up to date first.
    UpdateSkinAreas();
    const TGUISkinAreas& areas = SkinAreas();
    const float cx = float(x) - Left(), cy = float(y) - Top();
    if (!InArea(areas[GLAlCenter], cx, cy)) {
      if (InArea(areas[horizontal_ ? GLAlLeft : GLAlTop], cx, cy)) {
        StepDown();
      } else if (InArea(areas[horizontal_ ? GLAlRight : GLAlBottom], cx, cy)) {
        StepUp();
      }
    } else {
      const float p = PointerPosition(x, y);
      // With position 20 and page size 10, a press at 15 pages down, one from 20 to 29 grabs the
      // knob, and one at 30 pages up.
      if (p < pos_) {
        PageDown();
      } else if (p <= pos_ + pageSize_ - 1) {
        dragging_ = true;
        // Keeps the grabbed point under the pointer: grabbed at 23 with position 20 the offset is
        // 3, and a move to 31.2 gives 28.
        dragOffset_ = p - pos_;
        // A bar that is its own root routes moves to itself already.
        if (TGLBaseControl* root = RootControl(); root && root != this) root->CaptureMouse(this);
      } else {
        PageUp();
      }
    }
  }
  TGLFocusControl::FireMouseDown(shift, button, x, y);
}

void TGLScrollbar::FireMouseMove(TShiftState shift, int x, int y) {
  if (dragging_) SetPos(float(RoundToInt(PointerPosition(x, y) - dragOffset_)));
  TGLFocusControl::FireMouseMove(shift, x, y);
}

void TGLScrollbar::EndDrag() {
  dragging_ = false;
  // Only this bar's own capture is released: another control may hold the root's.
  if (TGLBaseControl* root = RootControl(); root && root->CapturedControl() == this) root->CaptureMouse(nullptr);
}

void TGLScrollbar::FireMouseUp(TShiftState shift, TGLMouseButton button, int x, int y) {
  EndDrag();
  TGLFocusControl::FireMouseUp(shift, button, x, y);
}

bool TGLScrollbar::RouteMouseUp(TObject* sender, TGLMouseButton button, TShiftState shift, int x, int y) {
  // During a drag the release is taken directly, without the base routing, so the drag ends
  // wherever the pointer is.
  if (dragging_ && button == mbLeft) {
    FireMouseUp(shift, button, x, y);
    return true;
  }
  return TGLFocusControl::RouteMouseUp(sender, button, shift, x, y);
}

bool TGLScrollbar::RouteMouseMove(TObject* sender, TShiftState shift, int x, int y) {
  if (dragging_) {
    FireMouseMove(shift, x, y);
    return true;
  }
  return TGLFocusControl::RouteMouseMove(sender, shift, x, y);
}

void TGLScrollbar::InternalRender(TRenderContextInfo&) {
  try {
    RenderSkin(SkinComponent());
    if (!knobSkin_) return;
    // Read after RenderSkin, so the knob is placed in the areas the bar was just drawn with.
    const TGUISkinArea& c = SkinAreas()[GLAlCenter];
    const float start = horizontal_ ? c.X1 : c.Y1;
    // Rounded so that the knob starts on a whole pixel.
    const float a = float(RoundToInt(PositionToPixel(pos_)));
    const float b = float(RoundToInt(PositionToPixel(max_ + 1 >= pageSize_ + pos_ ? pageSize_ : max_) - start));
    if (horizontal_) {
      knobSkin_->RenderToArea(a, c.Y1, a + b, c.Y2, knobAreas_, true, 1);
    } else {
      knobSkin_->RenderToArea(c.X1, a, c.X2, a + b, knobAreas_, true, 1);
    }
  } catch (const std::exception& e) {
    ReportGuiRenderError(e.what());
  }
}

}  // namespace kv
