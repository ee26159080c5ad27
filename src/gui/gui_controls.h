// The GUI controls the game uses: a window with a title bar that the mouse drags (TGLForm), a
// panel, a push button with an optional picture, a check box, a one-line edit and two labels.
// Buttons and check boxes of one Group exclude each other, searched from the root control.
#pragma once
#include <memory>
#include <string>

#include "core/material/material.h"
#include "gui/gui_control.h"

namespace kv {

enum TGLFormCloseOptions { co_Hide, co_Ignore, co_Destroy };
using TGLFormCanRequest = std::function<void(TObject* sender, bool& can)>;
using TGLFormMove = std::function<void(TObject* sender, float& left, float& top)>;
using TGLFormCloseEvent = std::function<void(TObject* sender, TGLFormCloseOptions& canClose)>;

class TGLForm : public TGLBaseTextControl {
  KV_CLASS(TGLForm)
public:
  explicit TGLForm(TComponent* owner = nullptr);
  const TVector4f& TitleColor() const { return titleColor_; }
  void SetTitleColor(uint32_t color);
  // Pixels the caption is raised above the title bar's vertical centre.
  float TitleOffset() const { return titleOffset_; }
  void SetTitleOffset(float offset) { titleOffset_ = offset; }
  bool Moving() const { return moving_; }
  // Height of the title bar: the bottom of the skin's Top area.
  float TitleBarHeight() const { return SkinAreas()[GLAlTop].Y2; }

  // A left press on the title bar starts a drag (OnCanMove may refuse it); below it, OnMouseDown.
  void FireMouseDown(TShiftState shift, TGLMouseButton button, int x, int y) override;
  void FireMouseUp(TShiftState shift, TGLMouseButton button, int x, int y) override;
  // While dragging, moves the form (and its children) by the mouse's steps through MoveBy.
  void FireMouseMove(TShiftState shift, int x, int y) override;
  bool RouteMouseUp(TObject* sender, TGLMouseButton button, TShiftState shift, int x, int y) override;
  bool RouteMouseMove(TObject* sender, TShiftState shift, int x, int y) override;
  void ShowTree() override;
  void HideTree() override;

  TGLFormCanRequest OnCanMove, OnCanResize;
  TGLFormMove OnMoving;
  TNotifyEvent OnShow, OnHide;
  TGLFormCloseEvent OnCanClose;

protected:
  void InternalRender(TRenderContextInfo& rci) override;

private:
  bool OnTitleBar(int y) const { return float(y) - Top() < TitleBarHeight(); }
  TGLBaseControl* ParentFocusControl() const;

  TVector4f titleColor_{0, 0, 0, 0};
  float titleOffset_ = 2;
  bool moving_ = false;
  int lastX_ = 0, lastY_ = 0;
};

// Draws its skin and routes the mouse to its children.
class TGLPanel : public TGLBaseControl {
  KV_CLASS(TGLPanel)
public:
  using TGLBaseControl::TGLBaseControl;
};

class TGLButton : public TGLFocusControl {
  KV_CLASS(TGLButton)
public:
  explicit TGLButton(TComponent* owner = nullptr);
  ~TGLButton() override;

  bool Pressed() const { return pressed_; }
  // Pressing releases the pressed member of the group first, then fires OnButtonClick.
  void SetPressed(bool pressed);
  int Group() const { return group_; }
  void SetGroup(int group);
  // False: a click presses; true: a click toggles.
  bool AllowUp() const { return allowUp_; }
  void SetAllowUp(bool allowUp) { allowUp_ = allowUp; }
  const std::string& GuiLayoutNamePressed() const { return guiLayoutNamePressed_; }
  void SetGuiLayoutNamePressed(const std::string& name);
  // An optional picture drawn in the Center area.
  TGLMaterial* BitBtn() const { return bitBtn_.get(); }
  void SetBitBtn(const TGLMaterial* material);
  float LogicWidth() const { return logicWidth_; }
  void SetLogicWidth(float width);
  float LogicHeight() const { return logicHeight_; }
  void SetLogicHeight(float height);
  float XOffset() const { return xOffset_; }
  void SetXOffset(float offset);
  float YOffset() const { return yOffset_; }
  void SetYOffset(float offset);

  void FireMouseDown(TShiftState shift, TGLMouseButton button, int x, int y) override;
  void FireMouseUp(TShiftState shift, TGLMouseButton button, int x, int y) override;
  void FireKeyDown(uint16_t& key, TShiftState shift) override;
  void FireKeyUp(uint16_t& key, TShiftState shift) override;
  void SetFocused(bool focused) override;
  void FreeDisplayList() override;

  TNotifyEvent OnButtonClick;

protected:
  void InternalRender(TRenderContextInfo& rci) override;
  bool UncheckIfInGroup(int group) override;
  void ResolveSkins() override;

private:
  bool pressed_ = false;
  int group_ = -1;
  bool allowUp_ = false;
  std::string guiLayoutNamePressed_;
  TGLGuiComponent* pressedSkin_ = nullptr;
  std::unique_ptr<TGLMaterial> bitBtn_;
  float logicWidth_ = 0, logicHeight_ = 0, xOffset_ = 0, yOffset_ = 0;
};

class TGLCheckBox : public TGLBaseControl {
  KV_CLASS(TGLCheckBox)
public:
  using TGLBaseControl::TGLBaseControl;
  bool Checked() const { return checked_; }
  // Checking unchecks the checked member of the group first; then OnChange.
  void SetChecked(bool checked);
  int Group() const { return group_; }
  void SetGroup(int group);
  const std::string& GuiLayoutNameChecked() const { return guiLayoutNameChecked_; }
  void SetGuiLayoutNameChecked(const std::string& name);
  // Any mouse button toggles.
  void FireMouseDown(TShiftState shift, TGLMouseButton button, int x, int y) override;

  TNotifyEvent OnChange;

protected:
  void InternalRender(TRenderContextInfo& rci) override;
  bool UncheckIfInGroup(int group) override;
  void ResolveSkins() override;

private:
  bool checked_ = false;
  int group_ = -1;
  std::string guiLayoutNameChecked_;
  TGLGuiComponent* checkedSkin_ = nullptr;
};

// A one-line edit of its Caption. SelStart is 1-based: the cursor stands before that character.
class TGLEdit : public TGLFocusControl {
  KV_CLASS(TGLEdit)
public:
  explicit TGLEdit(TComponent* owner = nullptr);
  int SelStart() const { return selStart_; }
  // Stored as given (no range test).
  void SetSelStart(int selStart);
  const std::string& EditChar() const { return editChar_; }
  void SetEditChar(const std::string& mark);
  // The text drawn: the caption with the cursor mark while focused, cut to fit the field.
  std::string VisibleText();

  void FireMouseDown(TShiftState shift, TGLMouseButton button, int x, int y) override;
  // Gaining the focus puts the cursor after the text.
  void SetFocused(bool focused) override;
  // Backspace and the characters 32 to 255 edit at the cursor.
  void FireKeyPress(char& key) override;
  // End, Home, Left, Right and Delete.
  void FireKeyDown(uint16_t& key, TShiftState shift) override;
  // Routed keys reach an edit that never gained the focus too: its cursor starts after the text.
  void RouteKeyDown(TObject* sender, uint16_t& key, TShiftState shift) override;
  void RouteKeyPress(TObject* sender, char& key) override;

  TNotifyEvent OnChange;

protected:
  void InternalRender(TRenderContextInfo& rci) override;

private:
  void PlaceCursorOnFirstKey();
  int selStart_ = 0;
  std::string editChar_ = "*";
  bool cursorPlaced_ = false;
};

class TGLLabel : public TGLBaseTextControl {
  KV_CLASS(TGLLabel)
public:
  using TGLBaseTextControl::TGLBaseTextControl;
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  TGLTextLayout TextLayout() const { return textLayout_; }
  void SetTextLayout(TGLTextLayout layout);

protected:
  void InternalRender(TRenderContextInfo& rci) override;

private:
  TAlignment alignment_ = taLeftJustify;
  TGLTextLayout textLayout_ = tlCenter;
};

class TGLAdvancedLabel : public TGLFocusControl {
  KV_CLASS(TGLAdvancedLabel)
public:
  using TGLFocusControl::TGLFocusControl;

protected:
  void InternalRender(TRenderContextInfo& rci) override;
};

}  // namespace kv
