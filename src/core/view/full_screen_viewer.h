// TGLFullScreenViewer: a viewer without a control of its own that, when activated, opens a
// border-less full-screen window (EWMH full screen, which the window manager undoes whatever
// happens to the program), switches the display mode when the requested one differs, and renders
// its buffer into that window.
#pragma once
#include <functional>
#include <memory>

#include "core/view/non_visual_viewer.h"
#include "core/view/scene_viewer.h"
#include "platform/cursors.h"

namespace kv {

enum TGLScreenDepth : unsigned char { sd8bits, sd16bits, sd24bits, sd32bits };

// Keyboard event: FLTK key code and the text it typed.
using TViewerKeyEvent = std::function<void(TObject* sender, int key)>;

class TGLFullScreenViewer : public TGLNonVisualViewer {
  KV_CLASS(TGLFullScreenViewer)
public:
  // Width 800, Height 600, 32-bit depth, vertical sync.
  explicit TGLFullScreenViewer(TComponent* owner = nullptr);
  // Deactivates first.
  ~TGLFullScreenViewer() override;

  bool Active() const { return active_; }
  // Starts up or shuts down; "Unsupported video mode" when no mode holds Width x Height x depth.
  void SetFullScreenActive(bool active);
  // True when this viewer changed the display mode.
  bool DisplaySwitched() const { return displaySwitched_; }
  TGLScreenDepth ScreenDepth() const { return screenDepth_; }
  void SetScreenDepth(TGLScreenDepth depth);
  // Kept above other windows while it is the active window; a change restarts an active viewer.
  bool StayOnTop() const { return stayOnTop_; }
  void SetStayOnTop(bool stayOnTop);
  // The cursor over the window (crDefault: the default one; crNone hides it).
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);
  // The context menu shown on a right click (released over the window); none by default.
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* menu) { RebindPopupMenu(this, popupMenu_, menu); }
  void Notification(TComponent* component, TOperation operation) override;
  TVSyncMode VSync() const { return vsync_; }
  void SetVSync(TVSyncMode mode) { vsync_ = mode; }
  int RefreshRate() const { return refreshRate_; }
  void SetRefreshRate(int rate) { refreshRate_ = rate; }
  // The window while active; nullptr otherwise.
  TGLWindow* Form() const { return form_.get(); }

  // Loads the GL libraries, creates the context when needed, renders.
  void Render(TGLBaseSceneObject* baseObject = nullptr) override;

  TMouseEvent OnMouseDown, OnMouseUp, OnMouseMove;
  std::function<void(TObject* sender, int delta)> OnMouseWheel;
  std::function<void(TObject* sender)> OnClick, OnDblClick, OnClose;
  TViewerKeyEvent OnKeyDown, OnKeyUp, OnKeyPress;
  // Asked before the window closes; clearing canClose keeps it.
  std::function<void(TObject* sender, bool& canClose)> OnCloseQuery;

protected:
  void DoBufferChange() override;
  void DoBufferStructuralChange() override;

private:
  class TFullScreenForm;
  void StartUp();
  void ShutDown();
  // Shows Cursor over the form, unless the cursor is hidden for the whole program.
  void ApplyCursor();

  std::unique_ptr<TGLWindow> form_;
  TGLScreenDepth screenDepth_ = sd32bits;
  bool active_ = false, displaySwitched_ = false, stayOnTop_ = false;
  TVSyncMode vsync_ = vsmSync;
  int refreshRate_ = 0;
  TCursor cursor_ = crDefault;
  TPopupMenu* popupMenu_ = nullptr;
};

}  // namespace kv
