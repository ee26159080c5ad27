// FLTK window with a GLX visual.
#include "platform/gl_window.h"

#define FL_INTERNALS  // Fl_X::make_xid creates the X window with our visual
#include <FL/Fl.H>
#include <FL/x.H>
#include <GL/glx.h>

#include <map>
#include <vector>

#include "platform/exceptions.h"

namespace kv {

namespace {

struct TGLVisual {
  XVisualInfo* info = nullptr;
  Colormap colormap = 0;
};

// The visual of the best double-buffered RGBA window configuration with that many samples per
// pixel (0: none), with a colormap for it. Without a multisampled configuration the plain visual
// serves.
const TGLVisual& WindowVisual(int samples) {
  static std::map<int, TGLVisual> visuals;
  if (auto found = visuals.find(samples); found != visuals.end()) return found->second;
  Display* d = static_cast<Display*>(GLXDisplay());
  const std::vector<int> rich = {GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                                 GLX_DOUBLEBUFFER, True, GLX_BUFFER_SIZE, 32, GLX_ALPHA_SIZE, 8,
                                 GLX_DEPTH_SIZE, 24, GLX_STENCIL_SIZE, 8};
  auto with = [&rich](std::initializer_list<int> sampling) {
    std::vector<int> wish = rich;
    wish.insert(wish.end(), sampling);
    wish.push_back(None);
    return wish;
  };
  // Richest first, then without stencil and alpha.
  std::vector<std::vector<int>> wishes;
  if (samples > 0) wishes.push_back(with({GLX_SAMPLE_BUFFERS, 1, GLX_SAMPLES, samples}));
  wishes.push_back(with({GLX_SAMPLE_BUFFERS, 0}));
  wishes.push_back({GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DOUBLEBUFFER,
                    True, GLX_DEPTH_SIZE, 16, None});
  TGLVisual result;
  for (const auto& wish : wishes) {
    for (TGLXConfig config : GLXChooseConfigs(wish)) {
      result.info = glXGetVisualFromFBConfig(d, static_cast<GLXFBConfig>(config));
      if (result.info) break;
    }
    if (result.info) break;
  }
  if (result.info)
    result.colormap = XCreateColormap(d, RootWindow(d, result.info->screen), result.info->visual, AllocNone);
  return visuals.emplace(samples, result).first->second;
}

}  // namespace

TGLWindow::TGLWindow(int x, int y, int w, int h, const char* label) : Fl_Window(x, y, w, h, label) {}

TGLWindow::TGLWindow(int w, int h, const char* label) : Fl_Window(w, h, label) {}

TGLWindow::~TGLWindow() { hide(); }

void TGLWindow::show() {
  if (!shown()) {
    const TGLVisual& visual = WindowVisual(sampleCount_);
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
