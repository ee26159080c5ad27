// The windowed scene viewer on an FLTK GL window.
#include "core/view/scene_viewer.h"

#include <FL/Fl.H>

#include <algorithm>
#include <cstdio>

#include "core/gl/gl_binding.h"
#include "platform/assertion.h"

namespace kv {

// Shows a scene buffer in an FLTK window and forwards mouse events to callbacks. The rendering
// context lives as long as the shown window: show() creates it after the window, hide() destroys
// it before. A structural change therefore hides and shows the window again, while an ordinary
// change only requests a redraw, which reaches the buffer through Paint.
KV_REGISTER_CLASS(TGLSceneViewer, TComponent)

void ApplyVSync(TVSyncMode mode) {
  if (!GLCaps.WGL_EXT_swap_control) return;
  using SwapInterval = int (*)(unsigned);
  using GetSwapInterval = int (*)();
  auto set = reinterpret_cast<SwapInterval>(FetchGLEntryPoint("glXSwapIntervalMESA"));
  auto get = reinterpret_cast<GetSwapInterval>(FetchGLEntryPoint("glXGetSwapIntervalMESA"));
  if (!set || !get) return;
  KV_ASSERT_MSG(mode == vsmSync || mode == vsmNoSync, "Unknown vertical sync mode");
  const int wanted = mode == vsmSync ? 1 : 0;
  // The MESA calls act on the current context, so one must be active here. The interval is set
  // only when it differs: vsmSync wants 1, vsmNoSync 0.
  if (get() != wanted) set(unsigned(wanted));
}

TGLSceneViewer::TGLSceneViewer(TComponent* owner, int x, int y, int w, int h)
    : TComponent(owner), TGLWindow(x, y, w, h), buffer_(std::make_unique<TGLSceneBuffer>(this)) {
  openGLAvailable_ = LoadDefaultGLLibraries();
  buffer_->OnChange = [this](TObject*) {
    if (!buffer_->Rendering()) redraw();
  };
  buffer_->OnStructuralChange = [this](TObject*) {
    // A new pixel format needs a new window, and with it a new context.
    if (shown()) {
      // After hide() the window no longer counts as shown, so show() takes its creating path.
      hide();
      show();
    }
  };
  buffer_->RenderPreparation = [this](TGLSceneBuffer*) { ApplyVSync(vsync_); };
  OnPaint = [this] { Paint(); };
  end();  // the viewer holds no FLTK children
}

TGLSceneViewer::~TGLSceneViewer() {
  if (TGLCamera* camera = buffer_->Camera()) camera->RemoveFreeNotification(this);
  // Runs this class's hide() while the buffer is alive, so the context is destroyed before the
  // window.
  hide();
  buffer_.reset();
}

void TGLSceneViewer::SetCamera(TGLCamera* camera) {
  if (TGLCamera* old = buffer_->Camera()) old->RemoveFreeNotification(this);
  buffer_->SetCamera(camera);
  if (buffer_->Camera()) buffer_->Camera()->FreeNotification(this);
}

void TGLSceneViewer::Notification(TComponent* component, TOperation operation) {
  // Clears the camera and menu pointers when their objects are removed, so later renders and right
  // clicks do not use them.
  if (operation == opRemove && buffer_ && component == buffer_->Camera()) buffer_->SetCamera(nullptr);
  if (operation == opRemove && component == popupMenu_) popupMenu_ = nullptr;
  TComponent::Notification(component, operation);
}

float TGLSceneViewer::FieldOfView() const {
  if (!Camera()) return 0;
  // The angle refers to the shorter side: an 800 x 600 window passes 600, and SetFieldOfView uses
  // the same side.
  return Camera()->FieldOfViewFor(float(std::min(w(), h())));
}

void TGLSceneViewer::SetFieldOfView(float angle) {
  if (Camera()) Camera()->SetFieldOfViewFor(angle, float(std::min(w(), h())));
}

void TGLSceneViewer::show() {
  const bool created = shown();
  // The sample count has to be known before the window is created; a window already shown keeps
  // its format.
  if (!created) SetSampleCount(SampleCountOf(buffer_->AntiAliasing()));
  TGLWindow::show();
  // Follows the base show() because the context needs the window's device.
  if (!created && openGLAvailable_ && !buffer_->HasRenderingContext()) {
    buffer_->ResizeViewport(w(), h());
    buffer_->CreateRenderingContext(Device(), false);
  }
}

void TGLSceneViewer::hide() {
  if (buffer_) buffer_->DestroyRenderingContext();
  TGLWindow::hide();
}

void TGLSceneViewer::resize(int x, int y, int w, int h) {
  TGLWindow::resize(x, y, w, h);
  buffer_->ResizeViewport(w, h);
}

void TGLSceneViewer::Paint() {
  if (!openGLAvailable_ || w() <= 0 || h() <= 0) return;
  try {
    buffer_->Render();
  } catch (const std::exception& e) {
    // The paint ends either way; FLTK's drawing cannot carry the failure further.
    std::fprintf(stderr, "%s\n", e.what());
  }
}

int TGLSceneViewer::handle(int event) {
  const int button = Fl::event_button();
  switch (event) {
    case FL_ENTER:
      mouseInside_ = true;
      // The class derives from both a component and a window; the cast passes the component side
      // as sender.
      if (OnMouseEnter) OnMouseEnter(static_cast<TComponent*>(this));
      return 1;
    case FL_LEAVE:
      mouseInside_ = false;
      if (OnMouseLeave) OnMouseLeave(static_cast<TComponent*>(this));
      return 1;
    case FL_PUSH:
      if (OnMouseDown) OnMouseDown(static_cast<TComponent*>(this), button, Fl::event_x(), Fl::event_y());
      if (Fl::event_clicks() && OnDblClick) OnDblClick(static_cast<TComponent*>(this));
      // Accepting the press makes FLTK send the matching drag and release events here.
      return 1;
    case FL_RELEASE:
      if (OnMouseUp) OnMouseUp(static_cast<TComponent*>(this), button, Fl::event_x(), Fl::event_y());
      if (Fl::event_is_click() && OnClick) OnClick(static_cast<TComponent*>(this));
      // The menu opens after OnMouseUp and OnClick, even when the release ended a drag.
      if (button == FL_RIGHT_MOUSE && popupMenu_) popupMenu_->Popup();
      return 1;
    case FL_MOVE:
    case FL_DRAG:
      // The button is passed as 0 for moves and drags alike, so handlers cannot tell them apart by
      // it.
      if (OnMouseMove) OnMouseMove(static_cast<TComponent*>(this), 0, Fl::event_x(), Fl::event_y());
      return 1;
    default:
      // Everything else, keys and wheel included, is left to the window class.
      return TGLWindow::handle(event);
  }
}

}  // namespace kv
