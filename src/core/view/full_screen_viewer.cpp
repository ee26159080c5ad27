// The full-screen viewer: a full-screen window, the display mode, and the events of the window.
#include "core/view/full_screen_viewer.h"

#include <FL/Fl.H>

#include <cstdio>

#include "core/gl/gl_binding.h"
#include "platform/assertion.h"
#include "platform/display_modes.h"
#include "platform/x11_display.h"

namespace kv {

// Opens a borderless window for a scene buffer and turns its FLTK events into the viewer's
// callbacks. StartUp looks up the video mode, builds the window, switches the display if it
// differs and creates the rendering context on the window's device. ShutDown goes backwards:
// context, window, display mode. A structural change while active runs both, so a new size or
// depth takes effect through a restart. Painting goes from the window through Render to the
// buffer, and changes in the buffer ask the window to repaint.
KV_REGISTER_CLASS(TGLFullScreenViewer, TGLNonVisualViewer)

// The window of an active viewer: paints by rendering, routes input to the viewer's events.
class TGLFullScreenViewer::TFullScreenForm : public TGLWindow {
public:
  TFullScreenForm(TGLFullScreenViewer& viewer, int w, int h) : TGLWindow(w, h), viewer_(viewer) {
    // A failed render ends here with a message, so the exception does not unwind through FLTK's
    // drawing code.
    OnPaint = [this] {
      try {
        viewer_.Render();
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
      }
    };
    callback([](Fl_Widget*, void* data) { static_cast<TFullScreenForm*>(data)->CloseRequested(); }, this);
  }
  void resize(int x, int y, int w, int h) override {
    TGLWindow::resize(x, y, w, h);
    // The viewport follows the real window size, while Width and Height keep the requested one.
    viewer_.Buffer().ResizeViewport(w, h);
  }
  int handle(int event) override {
    TObject* sender = &viewer_;
    const int x = Fl::event_x(), y = Fl::event_y(), button = Fl::event_button();
    switch (event) {
      case FL_PUSH:
        if (viewer_.OnMouseDown) viewer_.OnMouseDown(sender, button, x, y);
        // FLTK counts the clicks after the first, so a double click gives 1 here and OnDblClick
        // follows that press's OnMouseDown.
        if (Fl::event_clicks() && viewer_.OnDblClick) viewer_.OnDblClick(sender);
        return 1;
      case FL_RELEASE:
        if (viewer_.OnMouseUp) viewer_.OnMouseUp(sender, button, x, y);
        // False once the pointer was dragged away from the press, so a drag ends with OnMouseUp
        // but no OnClick.
        if (Fl::event_is_click() && viewer_.OnClick) viewer_.OnClick(sender);
        if (button == FL_RIGHT_MOUSE && viewer_.PopupMenu()) viewer_.PopupMenu()->Popup();
        return 1;
      case FL_MOVE:
      case FL_DRAG:
        if (viewer_.OnMouseMove) viewer_.OnMouseMove(sender, 0, x, y);
        return 1;
      case FL_MOUSEWHEEL:
        // FLTK counts downward turns as positive; the sign is flipped so that one notch up, dy -1,
        // arrives as 1.
        if (viewer_.OnMouseWheel) viewer_.OnMouseWheel(sender, -Fl::event_dy());
        return 1;
      case FL_FOCUS:
      case FL_UNFOCUS:
        // Above the others only while it is the active window.
        if (viewer_.stayOnTop_) X11SetStayOnTop(Device(), event == FL_FOCUS);
        return 1;
      case FL_KEYDOWN:
        if (viewer_.OnKeyDown) viewer_.OnKeyDown(sender, Fl::event_key());
        if (viewer_.OnKeyPress && Fl::event_length() > 0) viewer_.OnKeyPress(sender, Fl::event_text()[0]);
        return 1;
      case FL_KEYUP:
        if (viewer_.OnKeyUp) viewer_.OnKeyUp(sender, Fl::event_key());
        return 1;
      default:
        return TGLWindow::handle(event);
    }
  }

private:
  void CloseRequested() {
    bool canClose = true;
    if (viewer_.OnCloseQuery) viewer_.OnCloseQuery(&viewer_, canClose);
    if (!canClose) return;
    // OnClose runs while the window and its context still exist.
    if (viewer_.OnClose) viewer_.OnClose(&viewer_);
    // Deleting the window from inside its own callback is deferred to the loop.
    Fl::add_timeout(0, [](void* data) { static_cast<TGLFullScreenViewer*>(data)->SetFullScreenActive(false); },
                    &viewer_);
  }

  TGLFullScreenViewer& viewer_;
};

TGLFullScreenViewer::TGLFullScreenViewer(TComponent* owner) : TGLNonVisualViewer(owner) {
  // The size setters already reach this class's DoBufferStructuralChange; active_ is still false,
  // so no window opens.
  SetWidth(800);
  SetHeight(600);
  // Reads vsync_ whenever the buffer calls it, which is why SetVSync only stores the mode.
  Buffer().RenderPreparation = [this](TGLSceneBuffer*) { ApplyVSync(vsync_); };
}

TGLFullScreenViewer::~TGLFullScreenViewer() {
  Fl::remove_timeout(nullptr, this);
  // Must happen here, while the base class still holds the buffer that ShutDown uses.
  SetFullScreenActive(false);
}

void TGLFullScreenViewer::SetFullScreenActive(bool active) {
  if (active == active_) return;
  if (active)
    StartUp();
  else
    ShutDown();
}

void TGLFullScreenViewer::SetScreenDepth(TGLScreenDepth depth) {
  if (depth == screenDepth_) return;
  screenDepth_ = depth;
  // The depth is stored before this call because an active viewer restarts inside it and StartUp
  // reads the new value.
  DoBufferStructuralChange();
}

void TGLFullScreenViewer::SetStayOnTop(bool stayOnTop) {
  if (stayOnTop == stayOnTop_) return;
  stayOnTop_ = stayOnTop;
  DoBufferStructuralChange();
}

void TGLFullScreenViewer::SetCursor(TCursor cursor) {
  cursor_ = cursor;
  if (form_) ApplyCursor();
}

// Requires form_: SetCursor tests for it, and StartUp calls this only after storing the window.
void TGLFullScreenViewer::ApplyCursor() { form_->cursor(X11CursorShown() ? FLCursorFor(cursor_) : FL_CURSOR_NONE); }

void TGLFullScreenViewer::StartUp() {
  KV_ASSERT_MSG(!form_, "The full-screen window exists already");
  // Indexed by TGLScreenDepth, so the order must match the enum: sd24bits is 2 and gives 24.
  static constexpr int kDepthBits[] = {8, 16, 24, 32};
  const int depth = kDepthBits[screenDepth_];
  const int index = VideoModeIndexFor(Width(), Height(), depth);
  // Thrown before a window exists or the display changes, so the viewer simply stays inactive.
  if (index == 0) throw EInvalidOperation("Unsupported video mode");
  auto form = std::make_unique<TFullScreenForm>(*this, Width(), Height());
  form->border(0);
  // FLTK adds newly created widgets to the open group; end() keeps later ones out of this window.
  form->end();
  int screenW = 0, screenH = 0, screenDepth = 0;
  CurrentScreenMode(screenW, screenH, screenDepth);
  displaySwitched_ = false;
  // A default viewer on a 1920 x 1080 screen asks for 800 x 600 and switches; on a matching screen
  // the flag stays false and ShutDown restores nothing. A refused switch is not fatal.
  if (screenW != Width() || screenH != Height() || screenDepth != depth) {
    if (SetFullScreenMode(index, refreshRate_))
      displaySwitched_ = true;
    else
      std::fprintf(stderr, "Display mode %d x %d, %d bpp could not be set; full screen at the current mode\n",
                   Width(), Height(), depth);
  }
  // Comes before show(), because the pixel format is fixed when the window is created.
  form->SetSampleCount(SampleCountOf(Buffer().AntiAliasing()));
  form->show();
  form->fullscreen();  // EWMH full screen where the window manager has it
  form_ = std::move(form);
  ApplyCursor();
  if (stayOnTop_) X11SetStayOnTop(form_->Device(), true);
  EnsureGLLibraries();
  // Takes the window's own size, which can differ from Width x Height when the mode was not set.
  Buffer().ResizeViewport(form_->w(), form_->h());
  Buffer().CreateRenderingContext(form_->Device(), false);
  active_ = true;
}

void TGLFullScreenViewer::ShutDown() {
  try {
    // The context was created on the window's device, so it goes before the window does.
    Buffer().DestroyRenderingContext();
    if (form_) form_->hide();
    form_.reset();
  } catch (...) {
    // Repeats the remaining cleanup so that a failure cannot leave the display switched or the
    // viewer marked active; the caller still gets the exception.
    form_.reset();
    if (displaySwitched_) RestoreDefaultMode();
    displaySwitched_ = false;
    active_ = false;
    throw;
  }
  if (displaySwitched_) RestoreDefaultMode();
  displaySwitched_ = false;
  active_ = false;
}

void TGLFullScreenViewer::Render(TGLBaseSceneObject* baseObject) {
  EnsureGLLibraries();
  if (!Buffer().HasRenderingContext() && form_) Buffer().CreateRenderingContext(form_->Device(), false);
  Buffer().Render(baseObject);
}

void TGLFullScreenViewer::DoBufferChange() {
  // Changes reported during a render are ignored; otherwise a frame that alters the scene would
  // request the next one endlessly.
  if (form_ && !Buffer().Rendering()) form_->redraw();
}

void TGLFullScreenViewer::DoBufferStructuralChange() {
  if (active_) {
    ShutDown();
    StartUp();
  } else {
    TGLNonVisualViewer::DoBufferStructuralChange();
  }
}

void TGLFullScreenViewer::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component == popupMenu_) popupMenu_ = nullptr;
  TGLNonVisualViewer::Notification(component, operation);
}

}  // namespace kv
