// The process's X display, opened through FLTK, and screen, pointer and cursor queries on it.
#include "platform/x11_display.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <cmath>
#include <cstdlib>

namespace kv {

namespace {
// Opens the X connection at most once and gives it to FLTK, so both share one display. The screen
// and pointer functions and the stay-on-top request reach it through X11Display, which may open
// it, and fall back to zeros, false or nothing when there is none. X11CloseRequestPending reads
// fl_display directly and so never opens a connection. The flag below keeps the last choice made
// through X11ShowCursor.
bool cursorShown = true;
}

Display* X11Display() {
  static bool tried = false;
  // FLTK ends the process when it cannot open a display itself, so the connection is tried here.
  if (!fl_display && !tried) {
    // Set before the attempt, so a failed connection is not tried again on each later call.
    tried = true;
    const char* name = std::getenv("DISPLAY");
    if (name && *name) {
      if (Display* d = XOpenDisplay(nullptr)) fl_open_display(d);
    }
  }
  return fl_display;
}

bool X11CloseRequestPending(Fl_Window& window) {
  Display* d = fl_display;
  if (!d || !window.shown()) return false;
  // The atoms are resolved before the scan because a predicate run by XCheckIfEvent must not call
  // Xlib itself.
  struct TWanted {
    Window Target;
    Atom Protocols, Delete;
  } wanted{fl_xid(&window), XInternAtom(d, "WM_PROTOCOLS", False), XInternAtom(d, "WM_DELETE_WINDOW", False)};
  auto isClose = [](Display*, XEvent* event, XPointer arg) -> Bool {
    const auto* w = reinterpret_cast<const TWanted*>(arg);
    const XClientMessageEvent& message = event->xclient;
    return event->type == ClientMessage && message.window == w->Target && message.message_type == w->Protocols &&
           Atom(message.data.l[0]) == w->Delete;
  };
  XEvent event;
  if (!XCheckIfEvent(d, &event, isClose, reinterpret_cast<XPointer>(&wanted))) return false;
  // XCheckIfEvent has taken the event out of the queue; without this the event loop would never
  // see the close request.
  XPutBackEvent(d, &event);
  return true;
}

void X11ScreenSize(int& width, int& height) {
  Display* d = X11Display();
  width = d ? DisplayWidth(d, DefaultScreen(d)) : 0;
  height = d ? DisplayHeight(d, DefaultScreen(d)) : 0;
}

TX11ScreenMetrics X11ScreenMetrics() {
  TX11ScreenMetrics metrics;
  Display* d = X11Display();
  if (!d) return metrics;
  int screen = DefaultScreen(d);
  // Pixels over millimetres, to the nearest integer: 2560 pixels on 597 mm give 109. A screen that
  // reports no physical size counts as 96.
  auto perInch = [](int pixels, int millimetres) {
    return millimetres > 0 ? int(std::lround(pixels * 25.4 / millimetres)) : 96;
  };
  metrics.PixelsPerInchX = perInch(DisplayWidth(d, screen), DisplayWidthMM(d, screen));
  metrics.PixelsPerInchY = perInch(DisplayHeight(d, screen), DisplayHeightMM(d, screen));
  int depth = DefaultDepth(d, screen), count = 0;
  // The depth stands in when no listed pixmap format matches it.
  metrics.BitsPerPixel = depth;
  if (XPixmapFormatValues* formats = XListPixmapFormats(d, &count)) {
    for (int i = 0; i < count; ++i)
      if (formats[i].depth == depth) metrics.BitsPerPixel = formats[i].bits_per_pixel;
    XFree(formats);
  }
  return metrics;
}

void X11SetPointerPosition(int x, int y) {
  Display* d = X11Display();
  if (!d) return;
  XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
  // Xlib buffers requests, so without the flush the pointer could stay put until some later call
  // sends them.
  XFlush(d);
}

bool X11GetPointerPosition(int& x, int& y) {
  Display* d = X11Display();
  if (!d) return false;
  Window root, child;
  int wx, wy;
  unsigned mask;
  // Also false when the pointer is on another screen than the default one.
  return XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &wx, &wy, &mask);
}

void X11ShowCursor(bool show) {
  cursorShown = show;
  // FLTK lists only shown windows here, so one shown later has to consult X11CursorShown.
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
    w->cursor(show ? FL_CURSOR_DEFAULT : FL_CURSOR_NONE);
}

bool X11CursorShown() { return cursorShown; }

void X11SetStayOnTop(Window window, bool above) {
  Display* d = X11Display();
  if (!d || !window) return;
  // Zeroed, so data.l[2] names no second state to change.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = above ? 1 : 0;  // _NET_WM_STATE_ADD / _NET_WM_STATE_REMOVE
  event.xclient.data.l[1] = long(XInternAtom(d, "_NET_WM_STATE_ABOVE", False));
  event.xclient.data.l[3] = 1;  // the request comes from an application
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(d);
}

}  // namespace kv
