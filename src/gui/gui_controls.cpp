// The form, panel, button, check box, edit and label controls.
#include "gui/gui_controls.h"

#include <cmath>

#include "core/gl/gl_binding.h"
#include "core/material/color_conversion.h"
#include "core/material/lib_material.h"
#include "core/material/material_library.h"
#include "core/material/texture.h"
#include "core/material/texture_image.h"
#include "core/math/scalar_math.h"
#include "gui/gui_custom_control.h"
#include "gui/gui_popup_menu.h"
#include "gui/gui_scrollbar.h"
#include "gui/gui_string_grid.h"

namespace kv {

// Turns mouse and key events into control state, and draws that state. The Fire and Route
// overrides change fields such as the pressed flag or the cursor and ask for a redraw;
// InternalRender later reads them, drawing the skin, where the control uses one, before the text.
// Buttons and check boxes share one scheme for exclusive groups: a member being switched on asks
// the root control to uncheck the group, and UncheckIfInGroup is each member's answer. Extra skins
// are looked up by name in ResolveSkins and kept as plain pointers for drawing.
KV_REGISTER_CLASS(TGLForm, TGLBaseTextControl)
KV_REGISTER_CLASS(TGLPanel, TGLBaseControl)
KV_REGISTER_CLASS(TGLButton, TGLFocusControl)
KV_REGISTER_CLASS(TGLCheckBox, TGLBaseControl)
KV_REGISTER_CLASS(TGLEdit, TGLFocusControl)
KV_REGISTER_CLASS(TGLLabel, TGLBaseTextControl)
KV_REGISTER_CLASS(TGLAdvancedLabel, TGLFocusControl)
// Registered here with the others: the game's controls bring this file, and through these class
// records the further controls, into every program, so that each can be made by name.
KV_REGISTER_CLASS(TGLScrollbar, TGLFocusControl)
KV_REGISTER_CLASS(TGLStringGrid, TGLFocusControl)
KV_REGISTER_CLASS(TGLPopupMenu, TGLFocusControl)
KV_REGISTER_CLASS(TGLCustomControl, TGLFocusControl)

namespace {

constexpr uint16_t kEnterKey = 13, kSpaceKey = 32;
constexpr uint16_t kEndKey = 35, kHomeKey = 36, kLeftKey = 37, kRightKey = 39, kDeleteKey = 46;
// A character as FireKeyPress receives it, unlike the key codes above, which FireKeyDown and
// FireKeyUp compare.
constexpr char kBackspace = 8;

TVector4f WithAlpha(TVector4f color, float alpha) {
  color.w = alpha;
  return color;
}

// Runs `change` with the component's rendering held.
template <class Change>
void WhileHeld(TGLBaseComponent& component, Change change) {
  // The group setters pass through a state where the old member is released and the new one is not
  // yet set; the hold spans that moment.
  component.BlockRendering();
  change();
  component.UnblockRendering();
}

}  // namespace

// ---- Form ----

TGLForm::TGLForm(TComponent* owner) : TGLBaseTextControl(owner) {}

// The alpha of 1 is a placeholder: InternalRender replaces it with AlphaChannel() at each draw.
void TGLForm::SetTitleColor(uint32_t color) {
  titleColor_ = ColorVectorFromTColor(color, 1);
  RequestRedraw(true);
}

// Null when there is no parent or it is not a focus control. Callers test for that, and a drag
// then runs without mouse capture.
TGLBaseControl* TGLForm::ParentFocusControl() const { return dynamic_cast<TGLFocusControl*>(Parent()); }

void TGLForm::FireMouseDown(TShiftState shift, TGLMouseButton button, int x, int y) {
  if (!OnTitleBar(y)) return TGLBaseTextControl::FireMouseDown(shift, button, x, y);
  // Other buttons pressed on the title bar end here and do not reach the base handler.
  if (button != mbLeft) return;
  bool can = true;
  if (OnCanMove) OnCanMove(this, can);
  if (!can) return;
  lastX_ = x, lastY_ = y;
  moving_ = true;
  // With the capture, moves keep coming to the form when a fast drag takes the pointer off it.
  if (TGLBaseControl* parent = ParentFocusControl()) parent->CaptureMouse(this);
}

void TGLForm::FireMouseUp(TShiftState shift, TGLMouseButton button, int x, int y) {
  // Tested before the title bar, so the drag ends wherever the pointer is. The release that ends
  // it is not passed to the base handler.
  if (button == mbLeft && moving_) {
    moving_ = false;
    if (TGLBaseControl* parent = ParentFocusControl()) parent->CaptureMouse(nullptr);
    return;
  }
  if (!OnTitleBar(y)) TGLBaseTextControl::FireMouseUp(shift, button, x, y);
}

void TGLForm::FireMouseMove(TShiftState shift, int x, int y) {
  if (!moving_) {
    if (!OnTitleBar(y)) TGLBaseTextControl::FireMouseMove(shift, x, y);
    return;
  }
  if (x == lastX_ && y == lastY_) return;
  // The new position is the old one plus the mouse's step, and OnMoving may alter it before it is
  // applied. With Left 50, lastX_ 100 and x 107, left is 57; if the handler makes it 60, the form
  // moves by 10. lastX_ still becomes 107, so the next step counts from the mouse, not from the
  // handler's correction.
  float left = Left() + float(x - lastX_), top = Top() + float(y - lastY_);
  if (OnMoving) OnMoving(this, left, top);
  MoveBy(left - Left(), top - Top());
  lastX_ = x, lastY_ = y;
}

bool TGLForm::RouteMouseUp(TObject* sender, TGLMouseButton button, TShiftState shift, int x, int y) {
  // During a drag the form handles the release itself, ahead of the base routing; otherwise
  // moving_ could stay set.
  if (moving_ && button == mbLeft) {
    FireMouseUp(shift, button, x, y);
    return true;
  }
  return TGLBaseTextControl::RouteMouseUp(sender, button, shift, x, y);
}

bool TGLForm::RouteMouseMove(TObject* sender, TShiftState shift, int x, int y) {
  if (moving_) {
    FireMouseMove(shift, x, y);
    return true;
  }
  return TGLBaseTextControl::RouteMouseMove(sender, shift, x, y);
}

void TGLForm::ShowTree() {
  TGLBaseTextControl::ShowTree();
  if (OnShow) OnShow(this);
}

void TGLForm::HideTree() {
  TGLBaseTextControl::HideTree();
  if (OnHide) OnHide(this);
}

void TGLForm::InternalRender(TRenderContextInfo& rci) {
  // Without a skin nothing is drawn, not even the caption, since the title area comes from the
  // skin.
  if (!SkinComponent()) return;
  RenderSkin(SkinComponent());
  TGLCustomBitmapFont* font = BitmapFont();
  if (!font) return;
  const TGUISkinArea& title = SkinAreas()[GLAlTop];
  const float w = float(font->TextPixelWidth(Caption())), h = float(FontHeight());
  // Skin areas count downwards and drawing counts upwards, hence the negated y. With a title area
  // from 0 to 24, a font height of 16 and an offset of 2, y is 2 - 4 = -2, two pixels higher than
  // the centred -4.
  DrawTextAt(rci, Caption(), (title.X1 + title.X2 - w) * 0.5f, titleOffset_ - (title.Y1 + title.Y2 - h) * 0.5f,
             WithAlpha(titleColor_, AlphaChannel()));
}

// ---- Button ----

TGLButton::TGLButton(TComponent* owner) : TGLFocusControl(owner), bitBtn_(std::make_unique<TGLMaterial>(this)) {}

TGLButton::~TGLButton() = default;

void TGLButton::SetPressed(bool pressed) {
  // Setting the same state again does nothing, so a held key that repeats gives one click, not
  // many.
  if (pressed == pressed_) return;
  WhileHeld(*this, [&] {
    // pressed_ is still false here, so UncheckIfInGroup passes over this button and releases the
    // others. A negative group means no group.
    if (pressed && group_ >= 0) RootControl()->UncheckGroup(group_);
    pressed_ = pressed;
  });
  // Fires on pressing only; a release just signals the change.
  if (pressed_ && OnButtonClick) OnButtonClick(this);
  SignalChange(this);
}

void TGLButton::SetGroup(int group) {
  group_ = group;
  if (!pressed_) return;
  WhileHeld(*this, [&] {
    // Cleared for the search so that the button does not release itself. The flag is written
    // directly, not through SetPressed, so joining a group fires no click.
    pressed_ = false;
    RootControl()->UncheckGroup(group);
    pressed_ = true;
  });
}

bool TGLButton::UncheckIfInGroup(int group) {
  if (group_ != group || !pressed_) return false;
  // Cannot start another group search, because SetPressed searches only when pressing.
  SetPressed(false);
  return true;
}

void TGLButton::ResolveSkins() {
  TGLFocusControl::ResolveSkins();
  pressedSkin_ = FindSkin(guiLayoutNamePressed_);
}

void TGLButton::SetGuiLayoutNamePressed(const std::string& name) {
  if (name == guiLayoutNamePressed_) return;
  guiLayoutNamePressed_ = name;
  ResolveSkins();
  SetRebuild();
  RequestRedraw(true);
}

void TGLButton::SetBitBtn(const TGLMaterial* material) {
  bitBtn_->Assign(material);
  SignalChange(this);
}

void TGLButton::SetLogicWidth(float width) {
  logicWidth_ = width;
  SignalChange(this);
}

void TGLButton::SetLogicHeight(float height) {
  logicHeight_ = height;
  SignalChange(this);
}

void TGLButton::SetXOffset(float offset) {
  xOffset_ = offset;
  SignalChange(this);
}

void TGLButton::SetYOffset(float offset) {
  yOffset_ = offset;
  SignalChange(this);
}

void TGLButton::FireMouseDown(TShiftState shift, TGLMouseButton button, int x, int y) {
  TakeFocus();
  TGLFocusControl::FireMouseDown(shift, button, x, y);
  // With allowUp_ a second click releases the button. That matters for group members; a button
  // outside a group is released by FireMouseUp anyway.
  if (button == mbLeft) SetPressed(allowUp_ ? !pressed_ : true);
}

void TGLButton::FireMouseUp(TShiftState shift, TGLMouseButton button, int x, int y) {
  // Group members stay down after the mouse is released, until another member is pressed or a
  // toggling click releases them.
  if (button == mbLeft && group_ < 0) SetPressed(false);
  TGLFocusControl::FireMouseUp(shift, button, x, y);
}

void TGLButton::FireKeyDown(uint16_t& key, TShiftState shift) {
  TGLFocusControl::FireKeyDown(key, shift);
  // Tested after the base call, which gets key by reference and may have changed it. Keys only
  // press, whatever allowUp_ says.
  if (key == kSpaceKey || key == kEnterKey) SetPressed(true);
}

void TGLButton::FireKeyUp(uint16_t& key, TShiftState shift) {
  if ((key == kSpaceKey || key == kEnterKey) && group_ < 0) SetPressed(false);
  TGLFocusControl::FireKeyUp(key, shift);
}

void TGLButton::SetFocused(bool focused) {
  TGLFocusControl::SetFocused(focused);
  // The key or mouse release may go elsewhere once the focus is gone, which would leave an
  // ungrouped button stuck down.
  if (!focused && group_ < 0) SetPressed(false);
}

void TGLButton::FreeDisplayList() {
  TGLFocusControl::FreeDisplayList();
  bitBtn_->FreeTextureHandle();
}

void TGLButton::InternalRender(TRenderContextInfo& rci) {
  RenderSkin(pressed_ ? pressedSkin_ : SkinComponent());
  // The picture: the own texture when enabled, else a library material the button names.
  TGLMaterial* source = nullptr;
  if (bitBtn_->HasTexture() && bitBtn_->Texture()->Enabled()) {
    source = bitBtn_.get();
  } else if (TGLLibMaterial* library = bitBtn_->CurrentLibMaterial()) {
    source = library->Material();
  }
  if (source) {
    // Prepared through bitBtn_ even when the picture comes from the library; source only supplies
    // the size.
    bitBtn_->PrepareRender(rci);
    TGLTexture* texture = source->Texture();
    float texW = float(texture->TexWidth()), texH = float(texture->TexHeight());
    // A texture that reports no size falls back on its image's size. If that is zero too, the quad
    // is skipped below, which avoids dividing by zero.
    if (texW == 0 || texH == 0) texW = float(texture->Image()->ImageWidth()), texH = float(texture->Image()->ImageHeight());
    const TGUISkinArea& center = SkinAreas()[GLAlCenter];
    // Offsets are subtracted: a positive XOffset moves the picture left, a positive YOffset moves
    // it up.
    const float x0 = center.X1 - xOffset_, y0 = center.Y1 - yOffset_;
    // The picture is cut, not scaled: a LogicWidth of 33 on a 64-pixel texture gives w = 32 and a
    // texture coordinate of 0.5.
    const float w = logicWidth_ - 1, h = logicHeight_ - 1;
    if (texW > 0 && texH > 0) {
      GL->glBegin(GL_QUADS);
      GL->glTexCoord2f(0, 0), GL->glVertex2f(x0, -y0);
      GL->glTexCoord2f(0, -h / texH), GL->glVertex2f(x0, -(y0 + h));
      GL->glTexCoord2f(w / texW, -h / texH), GL->glVertex2f(x0 + w, -(y0 + h));
      GL->glTexCoord2f(w / texW, 0), GL->glVertex2f(x0 + w, -y0);
      GL->glEnd();
    }
    // Kept outside the size test, so each PrepareRender has its FinishRender even when no quad was
    // drawn.
    bitBtn_->FinishRender(rci);
  }
  if (!BitmapFont()) return;
  const TGUISkinArea& center = SkinAreas()[GLAlCenter];
  DrawTextCentered(rci, Caption(), center.X1, center.Y1, center.X2, center.Y2,
                   WithAlpha(Focused() ? FocusedColor() : DefaultColor(), AlphaChannel()));
}

// ---- Check box ----

void TGLCheckBox::SetChecked(bool checked) {
  if (checked == checked_) return;
  WhileHeld(*this, [&] {
    // checked_ is still false, so this box is passed over. Boxes released here fire their own
    // OnChange before this one does.
    if (checked && group_ >= 0) FindRootControl()->UncheckGroup(group_);
    checked_ = checked;
  });
  SignalChange(this);
  if (OnChange) OnChange(this);
}

void TGLCheckBox::SetGroup(int group) {
  group_ = group;
  if (!checked_) return;
  WhileHeld(*this, [&] {
    // Hides the box from the search, as in TGLButton::SetGroup; its own OnChange does not fire.
    checked_ = false;
    FindRootControl()->UncheckGroup(group);
    checked_ = true;
  });
}

bool TGLCheckBox::UncheckIfInGroup(int group) {
  if (group_ != group || !checked_) return false;
  SetChecked(false);
  return true;
}

void TGLCheckBox::ResolveSkins() {
  TGLBaseControl::ResolveSkins();
  checkedSkin_ = FindSkin(guiLayoutNameChecked_);
}

void TGLCheckBox::SetGuiLayoutNameChecked(const std::string& name) {
  if (name == guiLayoutNameChecked_) return;
  guiLayoutNameChecked_ = name;
  ResolveSkins();
  SetRebuild();
  RequestRedraw(true);
}

void TGLCheckBox::FireMouseDown(TShiftState shift, TGLMouseButton button, int x, int y) {
  // Toggles before the base handler runs, which therefore sees the new state. Clicking the checked
  // box of a group leaves none checked.
  SetChecked(!checked_);
  TGLBaseControl::FireMouseDown(shift, button, x, y);
}

void TGLCheckBox::InternalRender(TRenderContextInfo&) { RenderSkin(checked_ ? checkedSkin_ : SkinComponent()); }

// ---- Edit ----

TGLEdit::TGLEdit(TComponent* owner) : TGLFocusControl(owner) {}

void TGLEdit::SetSelStart(int selStart) {
  selStart_ = selStart;
  // Keeps PlaceCursorOnFirstKey from overriding a position that was set explicitly.
  cursorPlaced_ = true;
  RequestRedraw(true);
}

void TGLEdit::SetEditChar(const std::string& mark) {
  editChar_ = mark;
  RequestRedraw(true);
}

void TGLEdit::FireMouseDown(TShiftState shift, TGLMouseButton button, int x, int y) {
  TakeFocus();
  TGLFocusControl::FireMouseDown(shift, button, x, y);
}

void TGLEdit::SetFocused(bool focused) {
  // Read before the base call changes the focus. Only a real gain moves the cursor, so a click in
  // an edit that already has the focus leaves it alone.
  const bool gained = focused && !Focused();
  TGLFocusControl::SetFocused(focused);
  if (gained) SetSelStart(int(Caption().size()) + 1);
}

void TGLEdit::PlaceCursorOnFirstKey() {
  if (!cursorPlaced_) SetSelStart(int(Caption().size()) + 1);
}

void TGLEdit::RouteKeyDown(TObject* sender, uint16_t& key, TShiftState shift) {
  // Must come before the routing, so that the first key already acts after the text instead of at
  // the initial 0.
  PlaceCursorOnFirstKey();
  TGLFocusControl::RouteKeyDown(sender, key, shift);
}

void TGLEdit::RouteKeyPress(TObject* sender, char& key) {
  PlaceCursorOnFirstKey();
  TGLFocusControl::RouteKeyPress(sender, key);
}

namespace {
// Text index (0-based) of a 1-based cursor, clamped into the text.
size_t CursorIndex(int selStart, const std::string& text) {
  // For "abc", cursors 1 and 4 give 0 and 3; 0 gives 0 and 99 gives 3.
  return size_t(std::clamp(selStart - 1, 0, int(text.size())));
}
}  // namespace

void TGLEdit::FireKeyPress(char& key) {
  TGLFocusControl::FireKeyPress(key);
  std::string& text = MutableCaption();
  if (key == kBackspace) {
    // Removes the character before the cursor: "abc" with cursor 3 becomes "ac" with cursor 2. At
    // the start, or with a cursor outside the text, nothing is removed.
    if (selStart_ > 1 && selStart_ <= int(text.size()) + 1) {
      text.erase(size_t(selStart_ - 2), 1);
      --selStart_;
      RequestRedraw(true);
    }
  } else if (static_cast<unsigned char>(key) >= 32) {
    // The unsigned test above also admits 128 to 255, which are negative where char is signed.
    // Typing b into "ac" at cursor 2 gives "abc" and cursor 3.
    text.insert(CursorIndex(selStart_, text), 1, key);
    ++selStart_;
    RequestRedraw(true);
  }
}

void TGLEdit::FireKeyDown(uint16_t& key, TShiftState shift) {
  TGLFocusControl::FireKeyDown(key, shift);
  std::string& text = MutableCaption();
  const int length = int(text.size());
  int cursor = selStart_;
  // Valid cursors run from 1 to length + 1, the last standing after the text: 1 to 4 for "abc".
  switch (key) {
    case kEndKey: if (cursor < length + 1) cursor = length + 1; break;
    case kHomeKey: if (cursor >= 2) cursor = 1; break;
    case kLeftKey: if (cursor >= 2) --cursor; break;
    case kRightKey: if (cursor <= length) ++cursor; break;
    case kDeleteKey:
      // Removes the character after the cursor, which stays: "abc" at 2 becomes "ac" at 2.
      if (cursor >= 1 && cursor <= length) {
        text.erase(size_t(cursor - 1), 1);
        RequestRedraw(true);
      }
      return;
    default: return;
  }
  if (cursor != selStart_) {
    selStart_ = cursor;
    RequestRedraw(true);
  }
}

std::string TGLEdit::VisibleText() {
  TGLCustomBitmapFont* font = BitmapFont();
  std::string text = Caption();
  // The mark goes into a copy, so the caption is untouched, but it counts in the length and width
  // below.
  if (Focused()) text.insert(CursorIndex(selStart_, text), editChar_);
  if (!font) return text;
  const double available = double(Width()) - 2;
  const int length = int(text.size());
  const int width = font->TextPixelWidth(text);
  if (width <= available) return text;
  if (Focused()) {
    // Estimates how many characters fit from their average width, less one for slack: 20
    // characters of 200 pixels in 98 give 9 - 1 = 8.
    const int n = int(std::trunc(length * available / width)) - 1;
    if (n <= 0) return {};
    // With those numbers, cursor 5 shows 8 characters starting at the mark, while cursor 15 is
    // near enough to the end to show the last 8.
    if (selStart_ < length - 1 && length > selStart_ + n) return text.substr(CursorIndex(selStart_, text), size_t(n));
    return text.substr(size_t(length - std::min(n, length)));
  }
  // Without focus the end is cut. Characters differ in width, so the shorter text is measured
  // again until it fits; each pass drops at least one character, so the loop ends.
  for (int w = width; w > available && !text.empty(); w = font->TextPixelWidth(text))
    text.resize(size_t(std::max(0.0, std::trunc(double(text.size()) * available / w))));
  return text;
}

void TGLEdit::InternalRender(TRenderContextInfo& rci) {
  RenderSkin(SkinComponent());
  if (!BitmapFont()) return;
  const TGUISkinArea& center = SkinAreas()[GLAlCenter];
  DrawTextCentered(rci, VisibleText(), center.X1, center.Y1, center.X2, center.Y2,
                   Focused() ? FocusedColor() : DefaultColor());
}

// ---- Labels ----

void TGLLabel::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  SignalChange(this);
}

void TGLLabel::SetTextLayout(TGLTextLayout layout) {
  if (layout == textLayout_) return;
  textLayout_ = layout;
  SignalChange(this);
}

void TGLLabel::InternalRender(TRenderContextInfo& rci) {
  TGLCustomBitmapFont* font = BitmapFont();
  if (!font) return;
  // The anchor must match the alignment passed to DrawText. y runs downwards as negative values:
  // for a height of 20, centre is -10 and bottom -20. The centre is rounded to keep it on a whole
  // pixel.
  TVector4f anchor{0, 0, 0, 0};
  if (alignment_ == taRightJustify) anchor.x = Width();
  if (alignment_ == taCenter) anchor.x = Width() / 2;
  if (textLayout_ == tlCenter) anchor.y = float(RoundToInt(-Height() / 2));
  if (textLayout_ == tlBottom) anchor.y = -Height();
  font->DrawText(rci, Caption(), alignment_, textLayout_, WithAlpha(DefaultColor(), AlphaChannel()), &anchor, false);
}

void TGLAdvancedLabel::InternalRender(TRenderContextInfo& rci) {
  if (!BitmapFont()) return;
  // Starts 8 pixels from the left, centred vertically and raised by one: height 30 with font
  // height 16 gives 1 - 7 = -6.
  DrawTextAt(rci, Caption(), 8, 1 - (Height() - float(FontHeight())) / 2, Focused() ? FocusedColor() : DefaultColor());
}

}  // namespace kv
