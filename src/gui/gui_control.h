// GUI controls that take input: mouse routing with hit tests, capture and hover tracking
// (TGLBaseControl), the font and caption (TGLBaseFontControl, TGLBaseTextControl) and keyboard
// focus with Tab navigation (TGLFocusControl). Mouse coordinates are viewport pixels.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "core/math/vector_types.h"
#include "gui/bitmap_font.h"
#include "gui/gui_component.h"

namespace kv {

enum TGLMouseButton { mbLeft, mbRight, mbMiddle };
enum TGLMouseAction { ma_mouseup, ma_mousedown, ma_mousemove };
// Keys and buttons held with an input event.
enum TShiftStateFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32 };
using TShiftState = unsigned;

class TGLBaseControl;
class TGLFocusControl;

using TGLMouseEvent = std::function<void(TObject* sender, TGLMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
using TNotifyEvent = std::function<void(TObject* sender)>;
using TGLAcceptMouseQuery = std::function<void(TGLBaseControl* sender, TShiftState shift, TGLMouseAction action,
                                               TGLMouseButton button, int x, int y, bool& accept)>;
using TKeyEvent = std::function<void(TObject* sender, uint16_t& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(TObject* sender, char& key)>;

class TGLBaseControl : public TGLBaseComponent {
  KV_CLASS(TGLBaseControl)
public:
  explicit TGLBaseControl(TComponent* owner = nullptr);
  ~TGLBaseControl() override;

  // Routing: hit test (shown, Left <= x < Left + Width, Top <= y < Top + Height), the accept
  // query, then the captured control, then the children last to first, then this control's own
  // fire. True when handled.
  virtual bool RouteMouseDown(TObject* sender, TGLMouseButton button, TShiftState shift, int x, int y);
  virtual bool RouteMouseUp(TObject* sender, TGLMouseButton button, TShiftState shift, int x, int y);
  virtual bool RouteMouseMove(TObject* sender, TShiftState shift, int x, int y);
  // Passed to FocusedControl when there is one.
  virtual void RouteKeyDown(TObject* sender, uint16_t& key, TShiftState shift);
  virtual void RouteKeyUp(TObject* sender, uint16_t& key, TShiftState shift);
  virtual void RouteKeyPress(TObject* sender, char& key);

  virtual void FireMouseDown(TShiftState shift, TGLMouseButton button, int x, int y);
  virtual void FireMouseUp(TShiftState shift, TGLMouseButton button, int x, int y);
  virtual void FireMouseMove(TShiftState shift, int x, int y);

  TGLFocusControl* FocusedControl() const { return focusedControl_; }
  // The old control loses the focus, the new one gains it.
  void SetFocusedControl(TGLFocusControl* control);
  TGLBaseControl* CapturedControl() const { return captured_; }
  void CaptureMouse(TGLBaseControl* control);
  TGLBaseControl* HoveredChild() const { return hovered_; }
  // The topmost control among the component ancestors; this control when none.
  TGLBaseControl* FindRootControl();
  // Ends the hovered child's own hover chain, then fires OnMouseLeave.
  void EndHover();
  void Notification(TComponent* component, TOperation operation) override;

  TGLMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnMouseEnter, OnMouseLeave;
  TGLAcceptMouseQuery OnAcceptMouseQuery;

protected:
  bool HitTest(int x, int y) const;
  // The shared routing of steps 1 to 5; `route` calls the same routing on another control.
  bool RouteToChildren(TShiftState shift, TGLMouseAction action, TGLMouseButton button, int x, int y,
                       const std::function<bool(TGLBaseControl&)>& route, TGLBaseControl** handler);

private:
  // Listens to the sibling components while it holds one of the references below, so that it
  // drops one that goes (and ends the hover when any goes); a control without any costs nothing
  // when siblings come and go, so a GUI of many controls is built and freed in linear time.
  void ListenWhileHolding();

  TGLFocusControl* focusedControl_ = nullptr;
  TGLBaseControl* captured_ = nullptr;
  TGLBaseControl* hovered_ = nullptr;
};

class TGLBaseFontControl : public TGLBaseControl {
  KV_CLASS(TGLBaseFontControl)
public:
  explicit TGLBaseFontControl(TComponent* owner = nullptr);
  ~TGLBaseFontControl() override;
  // The own font, else the layout's font, which the control then adopts.
  TGLCustomBitmapFont* BitmapFont();
  void SetBitmapFont(TGLCustomBitmapFont* font);
  // The colour as four floats; set from a Windows colour with alpha 1.
  const TVector4f& DefaultColor() const { return defaultColor_; }
  uint32_t DefaultColorAsTColor() const;
  void SetDefaultColor(uint32_t color);
  void Notification(TComponent* component, TOperation operation) override;

private:
  TGLCustomBitmapFont* font_ = nullptr;
  TVector4f defaultColor_{0, 0, 0, 1};
};

class TGLBaseTextControl : public TGLBaseFontControl {
  KV_CLASS(TGLBaseTextControl)
public:
  using TGLBaseFontControl::TGLBaseFontControl;
  const std::string& Caption() const { return caption_; }
  // Stored (also when unchanged) with a redraw request; the areas are kept.
  void SetCaption(const std::string& caption);
  // -1 without font; a system font's |Height|; else CharHeight.
  int FontHeight();
  // The text at (round x, round y) of the screen space (y up), left-aligned from the top.
  void DrawTextAt(TRenderContextInfo& rci, const std::string& text, float x, float y, const TVector4f& color);
  // The text centred across and 2 pixels above centre in (x1, y1)-(x2, y2) (control pixels, y down).
  void DrawTextCentered(TRenderContextInfo& rci, const std::string& text, float x1, float y1, float x2, float y2,
                        const TVector4f& color);

protected:
  std::string& MutableCaption() { return caption_; }

private:
  std::string caption_;
};

class TGLFocusControl : public TGLBaseTextControl {
  KV_CLASS(TGLFocusControl)
public:
  explicit TGLFocusControl(TComponent* owner = nullptr);
  // A focused control first leaves its root.
  ~TGLFocusControl() override;

  bool Focused() const { return focused_; }
  virtual void SetFocused(bool focused);
  const TVector4f& FocusedColor() const { return focusedColor_; }
  void SetFocusedColor(uint32_t color);
  // The root control, found on first use and again after a move under another parent.
  TGLBaseControl* RootControl();
  // RootControl.FocusedControl := this.
  void TakeFocus();
  // Tab without Shift: the previous shown focus control, wrapping once.
  void FocusBackward();
  // Tab with Shift and hiding: the next one, wrapping once; none at the end.
  void FocusForward();

  void RouteKeyDown(TObject* sender, uint16_t& key, TShiftState shift) override;
  void RouteKeyUp(TObject* sender, uint16_t& key, TShiftState shift) override;
  void RouteKeyPress(TObject* sender, char& key) override;
  virtual void FireKeyDown(uint16_t& key, TShiftState shift);
  virtual void FireKeyUp(uint16_t& key, TShiftState shift);
  virtual void FireKeyPress(char& key);
  // Hiding the focused control moves the focus forward.
  void HideTree() override;
  void MoveUnder(TGLBaseSceneObject* newParent) override;

  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;

private:
  void MoveFocusOnTab();
  void FocusStep(bool forward);

  bool focused_ = false;
  TVector4f focusedColor_{0, 0, 0, 0};
  TGLBaseControl* rootControl_ = nullptr;
  TShiftState lastShift_ = 0;
};

}  // namespace kv
