// TGLSceneViewer: a window control that shows a scene through a camera. It owns a scene buffer,
// creates the buffer's GL context on its window when shown, renders on every paint, keeps the
// viewport equal to its size and passes mouse events to the host. TVSyncMode and the vertical-sync
// step are shared with the full-screen viewer.
#pragma once
#include <functional>
#include <memory>

#include "core/scene/scene_buffer.h"
#include "platform/component.h"
#include "platform/gl_window.h"
#include "platform/popup_menu.h"

namespace kv {

enum TVSyncMode : unsigned char { vsmSync, vsmNoSync };

// Sets the swap interval of the current context to 1 (vsmSync) or 0, when the driver offers swap
// control and the interval differs.
void ApplyVSync(TVSyncMode mode);

// Mouse event: button (1 left, 2 middle, 3 right; 0 for moves), x, y in the control's pixels.
using TMouseEvent = std::function<void(TObject* sender, int button, int x, int y)>;

class TGLSceneViewer : public TComponent, public TGLWindow {
  KV_CLASS(TGLSceneViewer)
public:
  // A 100 x 100 control at (x, y) of its FLTK parent (the current group).
  explicit TGLSceneViewer(TComponent* owner = nullptr, int x = 0, int y = 0, int w = 100, int h = 100);
  ~TGLSceneViewer() override;

  TGLSceneBuffer& Buffer() { return *buffer_; }
  TGLCamera* Camera() const { return buffer_->Camera(); }
  void SetCamera(TGLCamera* camera);
  TVSyncMode VSync() const { return vsync_; }
  void SetVSync(TVSyncMode mode) { vsync_ = mode; }
  // The camera's field of view across the smaller side; 0 without camera.
  float FieldOfView() const;
  // Sets the camera's focal length from the angle; nothing without camera.
  void SetFieldOfView(float angle);
  float CurrentFrameRate() const { return buffer_->FramesPerSecond(); }
  void RestartFrameRateCount() { buffer_->RestartFrameRateCount(); }

  TMouseEvent OnMouseDown, OnMouseUp, OnMouseMove;
  std::function<void(TObject* sender)> OnClick, OnDblClick, OnMouseEnter, OnMouseLeave;
  bool MouseInControl() const { return mouseInside_; }
  // The context menu shown on a right click (released over the viewer); none by default.
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* menu) { RebindPopupMenu(this, popupMenu_, menu); }

  // FLTK: creating the window creates the context; hiding destroys it; resizing follows.
  void show() override;
  void hide() override;
  void resize(int x, int y, int w, int h) override;
  int handle(int event) override;
  void Notification(TComponent* component, TOperation operation) override;

private:
  void Paint();

  std::unique_ptr<TGLSceneBuffer> buffer_;
  TVSyncMode vsync_ = vsmNoSync;
  bool mouseInside_ = false;
  TPopupMenu* popupMenu_ = nullptr;
  bool openGLAvailable_ = false;
};

}  // namespace kv
