// FLTK window with a GLX visual.
#include "platform/gl_window.h"

#define FL_INTERNALS  // Fl_X::make_xid creates the X window with our visual
#include <FL/Fl.H>
#include <FL/x.H>
#include <GL/glx.h>

#include "platform/exceptions.h"

namespace kv {

namespace {

// The visual of the best double-buffered RGBA window configuration, with a colormap for it.
struct TGLVisual {
  XVisualInfo* info = nullptr;
  Colormap colormap = 0;
};

const TGLVisual& WindowVisual() {
  static TGLVisual visual = [] {
    Display* d = static_cast<Display*>(GLXDisplay());
    // Richest first, then without stencil and alpha.
    const std::vector<std::vector<int>> wishes = {
        {GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DOUBLEBUFFER, True,
         GLX_BUFFER_SIZE, 32, GLX_ALPHA_SIZE, 8, GLX_DEPTH_SIZE, 24, GLX_STENCIL_SIZE, 8,
         GLX_SAMPLE_BUFFERS, 0, None},
        {GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DOUBLEBUFFER, True,
         GLX_DEPTH_SIZE, 16, None}};
    TGLVisual result;
    for (const auto& wish : wishes) {
      std::vector<TGLXConfig> configs = GLXChooseConfigs(wish);
      for (TGLXConfig config : configs) {
        result.info = glXGetVisualFromFBConfig(d, static_cast<GLXFBConfig>(config));
        if (result.info) break;
      }
      if (result.info) break;
    }
    if (result.info)
      result.colormap = XCreateColormap(d, RootWindow(d, result.info->screen), result.info->visual,
                                        AllocNone);
    return result;
  }();
  return visual;
}

}  // namespace

TGLWindow::TGLWindow(int x, int y, int w, int h, const char* label) : Fl_Window(x, y, w, h, label) {}

TGLWindow::TGLWindow(int w, int h, const char* label) : Fl_Window(w, h, label) {}

TGLWindow::~TGLWindow() { hide(); }

void TGLWindow::show() {
  if (!shown()) {
    const TGLVisual& visual = WindowVisual();
    if (!visual.info) throw EOSError("OS Error : no GL-capable visual on the X display");
    Fl_X::make_xid(this, visual.info, visual.colormap);
  }
  Fl_Window::show();
}

void TGLWindow::hide() {
  if (shown()) NotifyWindowDestroyed(Device());
  Fl_Window::hide();
}

void TGLWindow::draw() {
  if (OnPaint) OnPaint();
}

void TGLWindow::PaintPendingNow() {
  if (!shown() || !damage()) return;
  flush();
  clear_damage();
}

TGLDevice TGLWindow::Device() const {
  auto* self = const_cast<TGLWindow*>(this);  // FLTK's queries are not const
  return self->shown() ? fl_xid(self) : 0;
}

}  // namespace kv
