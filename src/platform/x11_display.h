// The X display of this process (the one FLTK uses) and what the engine asks of it directly:
// screen size and metrics, the pointer position and the mouse cursor's visibility.
#pragma once
#include <X11/Xlib.h>

class Fl_Window;

namespace kv {

// The display, opened on first need; nullptr when there is none (no DISPLAY, or it cannot be
// reached). Never ends the process, unlike FLTK's own opener.
Display* X11Display();

// Pixel density and colour depth of the default screen.
struct TX11ScreenMetrics {
  int PixelsPerInchX = 0, PixelsPerInchY = 0;
  int BitsPerPixel = 0;  // bits per pixel of the default depth's pixel format (32 for depth 24)
};
// True when a request to close `window` (the window manager's WM_DELETE_WINDOW) waits in the
// event queue, which is read without waiting; the request stays there for the event loop. False
// without a display or when the window is not shown.
bool X11CloseRequestPending(Fl_Window& window);
// Size of the default screen in pixels; 0 x 0 without a display.
void X11ScreenSize(int& width, int& height);
// Metrics of the default screen; all 0 without a display.
TX11ScreenMetrics X11ScreenMetrics();
// Moves the pointer to screen coordinates (nothing without a display).
void X11SetPointerPosition(int x, int y);
// The pointer's screen coordinates; false without a display.
bool X11GetPointerPosition(int& x, int& y);
// Shows or hides the mouse cursor over every window of this process, and remembers the choice
// for windows shown later (X11CursorShown).
void X11ShowCursor(bool show);
bool X11CursorShown();
// Asks the window manager to keep a shown window above the others, or to stop (the EWMH state
// _NET_WM_STATE_ABOVE). Nothing without a display.
void X11SetStayOnTop(Window window, bool above);

}  // namespace kv
