// GUI controls: mouse routing, hover, capture, fonts and captions, focus and Tab navigation.
#include "gui/gui_control.h"

#include <cmath>

#include "core/material/color_conversion.h"
#include "core/math/scalar_math.h"
#include "gui/text_object.h"
#include "gui/windows_bitmap_font.h"

namespace kv {

// Routes mouse and keyboard input through a tree of controls and tracks which control is hovered,
// captured and focused. A mouse event must pass a control's hit test and accept query; it is then
// offered to the captured control and the children, and the control fires its own event when none
// of them takes it. Keys go straight to the focused control, which the root refers to and which
// caches that root in turn. TakeFocus goes through the root, so that the old control is released
// before the new one is marked. Tab and hiding look for the next candidate by walking the
// component tree.
KV_REGISTER_CLASS(TGLBaseControl, TGLBaseComponent)
KV_CLASS_IMPL(TGLBaseFontControl, TGLBaseControl)
KV_CLASS_IMPL(TGLBaseTextControl, TGLBaseFontControl)
KV_CLASS_IMPL(TGLFocusControl, TGLBaseTextControl)

namespace {
constexpr uint16_t kTabKey = 9;
}

// ---- Mouse routing ----

// The hovered, captured and focused controls are plain references to sibling components.
TGLBaseControl::TGLBaseControl(TComponent* owner) : TGLBaseComponent(owner) {}

// Has to follow each change of these three references in a living control: Notification depends on
// the listening to drop a sibling that is removed.
void TGLBaseControl::ListenWhileHolding() { ListenToSiblings(hovered_ || captured_ || focusedControl_); }

void TGLBaseControl::CaptureMouse(TGLBaseControl* control) {
  captured_ = control;
  ListenWhileHolding();
}
TGLBaseControl::~TGLBaseControl() {
  // The focused descendant outlives this part of the root: it lets go of the focus now.
  if (focusedControl_) {
    TGLFocusControl* focused = focusedControl_;
    // Cleared first, so that code run by SetFocused no longer finds this control holding the
    // focus.
    focusedControl_ = nullptr;
    focused->SetFocused(false);
  }
}

bool TGLBaseControl::HitTest(int x, int y) const {
  // The right and bottom edges are outside: Left 10 with Width 50 covers x from 10 to 59, so a
  // neighbour at Left 60 shares no pixel with it.
  return Shown() && Left() <= float(x) && float(x) < Left() + Width() && Top() <= float(y) &&
         float(y) < Top() + Height();
}

bool TGLBaseControl::RouteToChildren(TShiftState shift, TGLMouseAction action, TGLMouseButton button, int x, int y,
                                     const std::function<bool(TGLBaseControl&)>& route, TGLBaseControl** handler) {
  bool accept = HitTest(x, y);
  // The query gets the hit test result by reference and can turn it either way, even accepting a
  // point outside the rectangle. A refusal ends the routing before the captured control is asked.
  if (OnAcceptMouseQuery) OnAcceptMouseQuery(this, shift, action, button, x, y, accept);
  if (!accept) return false;
  *handler = nullptr;
  // Capture gives priority, not a guarantee: the captured control runs its own hit test and accept
  // query and may decline, after which the children are tried.
  if (captured_ && route(*captured_)) {
    *handler = captured_;
    return true;
  }
  for (int i = ChildCount() - 1; i >= 0; --i) {
    auto* child = dynamic_cast<TGLBaseControl*>(ChildAt(i));
    // The captured control has already declined above; asking it again would repeat its accept
    // query.
    if (!child || child == captured_) continue;
    if (route(*child)) {
      *handler = child;
      return true;
    }
  }
  // True with a null handler means that the point was accepted here but no child took it, which
  // tells the caller to fire its own event.
  return true;
}

bool TGLBaseControl::RouteMouseDown(TObject* sender, TGLMouseButton button, TShiftState shift, int x, int y) {
  TGLBaseControl* handler = nullptr;
  if (!RouteToChildren(shift, ma_mousedown, button, x, y,
                       [&](TGLBaseControl& c) { return c.RouteMouseDown(sender, button, shift, x, y); }, &handler))
    return false;
  if (!handler) FireMouseDown(shift, button, x, y);
  return true;
}

bool TGLBaseControl::RouteMouseUp(TObject* sender, TGLMouseButton button, TShiftState shift, int x, int y) {
  TGLBaseControl* handler = nullptr;
  if (!RouteToChildren(shift, ma_mouseup, button, x, y,
                       [&](TGLBaseControl& c) { return c.RouteMouseUp(sender, button, shift, x, y); }, &handler))
    return false;
  if (!handler) FireMouseUp(shift, button, x, y);
  return true;
}

bool TGLBaseControl::RouteMouseMove(TObject* sender, TShiftState shift, int x, int y) {
  TGLBaseControl* handler = nullptr;
  // A move has no button, so mbMiddle just fills the argument; an accept query recognises the case
  // by ma_mousemove.
  if (!RouteToChildren(shift, ma_mousemove, mbMiddle, x, y,
                       [&](TGLBaseControl& c) { return c.RouteMouseMove(sender, shift, x, y); }, &handler))
    return false;
  if (handler && handler == captured_) return true;  // the hover state stays as it was
  if (handler) {
    // Each level remembers only its own child, so the hover is a chain from parent to child. The
    // old child is left before the new one is entered, and hovered_ is already updated when
    // OnMouseEnter runs.
    if (handler != hovered_) {
      if (hovered_) hovered_->EndHover();
      hovered_ = handler;
      ListenWhileHolding();
      if (hovered_->OnMouseEnter) hovered_->OnMouseEnter(hovered_);
    }
    return true;
  }
  if (hovered_) {
    TGLBaseControl* left = hovered_;
    // Cleared before EndHover, so that an OnMouseLeave handler finds no hovered child here and
    // cannot end the same hover twice.
    hovered_ = nullptr;
    ListenWhileHolding();
    left->EndHover();
  }
  FireMouseMove(shift, x, y);
  return true;
}

// The innermost control is left first: for a window with a hovered panel that has a hovered
// button, OnMouseLeave fires for the button, the panel and then the window.
void TGLBaseControl::EndHover() {
  if (hovered_) {
    TGLBaseControl* child = hovered_;
    hovered_ = nullptr;
    ListenWhileHolding();
    child->EndHover();
  }
  if (OnMouseLeave) OnMouseLeave(this);
}

void TGLBaseControl::FireMouseDown(TShiftState shift, TGLMouseButton button, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TGLBaseControl::FireMouseUp(TShiftState shift, TGLMouseButton button, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TGLBaseControl::FireMouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TGLBaseControl::RouteKeyDown(TObject* sender, uint16_t& key, TShiftState shift) {
  // TGLFocusControl overrides the key routing and handles the key itself, so the forwarding ends
  // there.
  if (focusedControl_) focusedControl_->RouteKeyDown(sender, key, shift);
}

void TGLBaseControl::RouteKeyUp(TObject* sender, uint16_t& key, TShiftState shift) {
  if (focusedControl_) focusedControl_->RouteKeyUp(sender, key, shift);
}

void TGLBaseControl::RouteKeyPress(TObject* sender, char& key) {
  if (focusedControl_) focusedControl_->RouteKeyPress(sender, key);
}

void TGLBaseControl::SetFocusedControl(TGLFocusControl* control) {
  if (control == focusedControl_) return;
  if (focusedControl_) focusedControl_->SetFocused(false);
  // Stored before the new control is marked, so that FocusedControl already returns it when its
  // SetFocused runs. Passing nullptr just clears the focus.
  focusedControl_ = control;
  ListenWhileHolding();
  if (focusedControl_) focusedControl_->SetFocused(true);
}

TGLBaseControl* TGLBaseControl::FindRootControl() {
  TGLBaseControl* root = this;
  // Components that are not controls are passed over, and the walk ends at the first ancestor that
  // is not a component. The last control met wins.
  for (auto* p = dynamic_cast<TGLBaseComponent*>(Parent()); p; p = dynamic_cast<TGLBaseComponent*>(p->Parent())) {
    if (auto* control = dynamic_cast<TGLBaseControl*>(p)) root = control;
  }
  return root;
}

void TGLBaseControl::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove) {
    if (hovered_) {
      TGLBaseControl* child = hovered_;
      hovered_ = nullptr;
      // The control being removed gets no call; another hovered child is left in the normal way,
      // with its leave events.
      if (child != component) child->EndHover();
    }
    if (component == captured_) captured_ = nullptr;
    if (component == focusedControl_) focusedControl_ = nullptr;
    ListenWhileHolding();
  }
  TGLBaseComponent::Notification(component, operation);
}

// ---- Font and text ----

TGLBaseFontControl::TGLBaseFontControl(TComponent* owner) : TGLBaseControl(owner) {}

TGLBaseFontControl::~TGLBaseFontControl() { SetBitmapFont(nullptr); }

// This is more than a getter: the first call that has to use the layout's font stores it through
// SetBitmapFont, which requests a redraw, and later calls return the stored font without asking
// the layout. In design mode the layout's font is returned but not stored. During destruction
// nothing is adopted and the result is nullptr.
TGLCustomBitmapFont* TGLBaseFontControl::BitmapFont() {
  if (font_) return font_;
  TGLCustomBitmapFont* layoutFont = GuiLayout() ? GuiLayout()->BitmapFont() : nullptr;
  if (!layoutFont || InState(csDesigning)) return layoutFont;
  if (Destroying() || InState(csDestroying)) return nullptr;
  SetBitmapFont(layoutFont);
  return font_;
}

void TGLBaseFontControl::SetBitmapFont(TGLCustomBitmapFont* font) {
  if (font == font_) return;
  RebindFont(this, font_, font);
  RequestRedraw(true);
}

uint32_t TGLBaseFontControl::DefaultColorAsTColor() const { return TColorFromColorVector(defaultColor_); }

void TGLBaseFontControl::SetDefaultColor(uint32_t color) {
  defaultColor_ = ColorVectorFromTColor(color, 1);
  RequestRedraw(true);
  SignalChange(this);
}

void TGLBaseFontControl::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component != nullptr && component == font_) {
    // The hold keeps DrawContent from drawing this control until the font pointer is cleared.
    BlockRendering();
    font_->RemoveUser(this);
    font_ = nullptr;
    UnblockRendering();
  }
  TGLBaseControl::Notification(component, operation);
}

void TGLBaseTextControl::SetCaption(const std::string& caption) {
  caption_ = caption;
  RequestRedraw(true);
}

int TGLBaseTextControl::FontHeight() {
  TGLCustomBitmapFont* font = BitmapFont();
  if (!font) return -1;
  // The sign is dropped, so a height of -12 counts as 12.
  if (auto* system = dynamic_cast<TGLWindowsBitmapFont*>(font)) return std::abs(system->Font().Height());
  return font->CharHeight();
}

void TGLBaseTextControl::DrawTextAt(TRenderContextInfo& rci, const std::string& text, float x, float y,
                                    const TVector4f& color) {
  TGLCustomBitmapFont* font = BitmapFont();
  if (!font) return;
  // Whole pixel positions keep the bitmap glyphs from being smeared across neighbouring pixels.
  const TVector4f position{float(RoundToInt(x)), float(RoundToInt(y)), 0, 0};
  font->DrawText(rci, text, taLeftJustify, tlTop, color, &position, false);
}

void TGLBaseTextControl::DrawTextCentered(TRenderContextInfo& rci, const std::string& text, float x1, float y1,
                                          float x2, float y2, const TVector4f& color) {
  TGLCustomBitmapFont* font = BitmapFont();
  if (!font) return;
  const float w = float(font->TextPixelWidth(text)), h = float(FontHeight());
  // In a box from (0, 0) to (100, 30), a text 40 wide and 12 high gets x = (100 - 40) / 2 = 30 and
  // y = -(30 - 12) / 2 + 2 = -7. As y points up, the text starts 7 pixels below the top edge
  // instead of the exact 9.
  DrawTextAt(rci, text, float(RoundToInt((x1 + x2 - w) * 0.5f)), float(RoundToInt(-(y1 + y2 - h) * 0.5f) + 2),
             color);
}

// ---- Focus ----

TGLFocusControl::TGLFocusControl(TComponent* owner) : TGLBaseTextControl(owner) {}

TGLFocusControl::~TGLFocusControl() {
  // If the root that held the focus went first, its destructor has already cleared focused_, and
  // the cached root pointer is not followed here. Otherwise the root lets go now, while SetFocused
  // can still run on this object.
  if (focused_) {
    if (TGLBaseControl* root = RootControl(); root && root->FocusedControl() == this) root->SetFocusedControl(nullptr);
  }
}

// Marks this control only and leaves the root's reference alone; TakeFocus is the call that moves
// the focus.
void TGLFocusControl::SetFocused(bool focused) {
  if (focused == focused_) return;
  focused_ = focused;
  RequestRedraw(true);
}

void TGLFocusControl::SetFocusedColor(uint32_t color) {
  focusedColor_ = ColorVectorFromTColor(color, 1);
  RequestRedraw(true);
}

TGLBaseControl* TGLFocusControl::RootControl() {
  if (!rootControl_) rootControl_ = FindRootControl();
  return rootControl_;
}

void TGLFocusControl::MoveUnder(TGLBaseSceneObject* newParent) {
  TGLBaseTextControl::MoveUnder(newParent);
  rootControl_ = nullptr;
}

void TGLFocusControl::TakeFocus() { RootControl()->SetFocusedControl(this); }

namespace {

// The first shown focus control among the children of `container` after (or before) index `from`,
// entering shown components that are not focus controls.
TGLFocusControl* ScanForFocus(TGLBaseSceneObject* container, int from, bool forward) {
  const int step = forward ? 1 : -1;
  // The child at `from` is not tested itself. With 4 children and from 1, forward tests 2 and 3
  // and backward tests 0; -1 and ChildCount() start a scan over all of them.
  for (int i = from + step; i >= 0 && i < container->ChildCount(); i += step) {
    TGLBaseSceneObject* child = container->ChildAt(i);
    if (auto* focus = dynamic_cast<TGLFocusControl*>(child)) {
      // A hidden focus control is passed over together with its children, and a shown one is
      // returned without looking inside it.
      if (focus->Shown()) return focus;
    } else if (auto* component = dynamic_cast<TGLBaseComponent*>(child); component && component->Shown()) {
      if (TGLFocusControl* found = ScanForFocus(component, forward ? -1 : component->ChildCount(), forward))
        return found;
    }
  }
  return nullptr;
}

}  // namespace

void TGLFocusControl::FocusStep(bool forward) {
  if (!dynamic_cast<TGLBaseComponent*>(Parent())) return;
  TGLBaseSceneObject* through = this;
  auto* container = dynamic_cast<TGLBaseComponent*>(Parent());
  // Climbs out of hidden containers. `through` stays the child of `container` that leads back to
  // this control, so its index is where the scan has to start.
  while (container && !container->Shown()) {
    through = container;
    container = dynamic_cast<TGLBaseComponent*>(container->Parent());
  }
  if (!container) {
    RootControl()->SetFocusedControl(nullptr);
    return;
  }
  int index = container->ChildIndex(through);
  // topReached counts the failed scans of the topmost container. The first one wraps to the other
  // end, the second ends the search. With three shown focus controls in one top container and the
  // focus on the last, forward scans from 2, finds nothing, restarts from -1 and takes the first.
  for (int topReached = 0;;) {
    if (TGLFocusControl* found = ScanForFocus(container, index, forward)) {
      found->TakeFocus();
      return;
    }
    if (auto* parent = dynamic_cast<TGLBaseComponent*>(container->Parent())) {
      // The scan goes on beside the container just finished, so that it is not entered again on
      // the way up.
      index = parent->ChildIndex(container);
      container = parent;
      continue;
    }
    if (++topReached == 2) {
      // With no candidate at all, a forward step clears the focus and a backward step keeps it
      // here.
      if (forward) {
        RootControl()->SetFocusedControl(nullptr);
      } else {
        TakeFocus();
      }
      return;
    }
    index = forward ? -1 : container->ChildCount();
  }
}

void TGLFocusControl::FocusBackward() { FocusStep(false); }
void TGLFocusControl::FocusForward() { FocusStep(true); }

void TGLFocusControl::MoveFocusOnTab() {
  if (lastShift_ & ssShift) {
    FocusForward();
  } else {
    FocusBackward();
  }
}

void TGLFocusControl::RouteKeyDown(TObject*, uint16_t& key, TShiftState shift) {
  // Kept because RouteKeyPress gets no shift state, while MoveFocusOnTab needs one.
  lastShift_ = shift;
  // The handler runs first and gets the key by reference, so by changing it a handler can keep Tab
  // from moving the focus.
  FireKeyDown(key, shift);
  if (key == kTabKey) MoveFocusOnTab();
}

void TGLFocusControl::RouteKeyUp(TObject*, uint16_t& key, TShiftState shift) {
  lastShift_ = shift;
  FireKeyUp(key, shift);
  if (key == kTabKey) MoveFocusOnTab();
}

void TGLFocusControl::RouteKeyPress(TObject*, char& key) {
  FireKeyPress(key);
  if (key == char(kTabKey)) MoveFocusOnTab();
}

void TGLFocusControl::FireKeyDown(uint16_t& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TGLFocusControl::FireKeyUp(uint16_t& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TGLFocusControl::FireKeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

void TGLFocusControl::HideTree() {
  // Has to run first, so that this control no longer counts as shown and the search passes it
  // over. When a whole panel is hidden, its own flag is cleared before its children are visited,
  // so FocusStep also climbs past the panel and does not pick a sibling that is about to be
  // hidden.
  TGLBaseTextControl::HideTree();
  TGLBaseControl* root = RootControl();
  if (root && root->FocusedControl() == this && focused_) FocusForward();
}

}  // namespace kv
