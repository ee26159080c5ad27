// Windows of any program on the X display, as Windows programs address them: by a 32-bit handle
// (the X window id), with a class name, a title, a process, a state and a rectangle. Spoken over
// its own XCB connection: a window that vanishes between two requests only makes a reply fail,
// where Xlib's default error handler would end the process. Main thread only.
//
// Top-level windows are the clients of the window manager's _NET_CLIENT_LIST_STACKING when one
// keeps it, else the children of the root window. Lists go from the top of the stack down, as
// Windows enumerates. Texts are Windows-1252 (titles are converted from UTF-8).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv::xwin {

using TWindowId = uint32_t;

// True when the display can be reached (the connection opens on first need).
bool Available();

// Top-level windows, topmost first.
std::vector<TWindowId> TopLevelWindows();
// Direct children of `parent` (0: the top-level windows), topmost first.
std::vector<TWindowId> Children(TWindowId parent);
// Every window below `parent` (0: the top-level windows and theirs), each followed by its own
// descendants before its next sibling.
std::vector<TWindowId> Descendants(TWindowId parent);

bool Exists(TWindowId window);
// The class part of WM_CLASS; nothing when the window is gone or has none.
std::optional<std::string> ClassName(TWindowId window);
// _NET_WM_NAME, else WM_NAME; "" when the window is gone or has no title.
std::string Title(TWindowId window);
// The process of the window (its _NET_WM_PID, when WM_CLIENT_MACHINE, if set, is this host);
// 0 when unknown, so that a process of another machine is never taken for a local one.
uint32_t ProcessId(TWindowId window);
// Mapped and every ancestor mapped.
bool Visible(TWindowId window);
// Minimised: WM_STATE iconic, or _NET_WM_STATE_HIDDEN.
bool Iconic(TWindowId window);
// _NET_WM_STATE holds both maximised states.
bool Maximized(TWindowId window);

struct TWindowRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};
// The window's outer rectangle in root coordinates; nothing when the window is gone.
std::optional<TWindowRect> Rect(TWindowId window);
// Moves and sizes the window (through the window manager when there is one).
void SetRect(TWindowId window, const TWindowRect& rect);
void Map(TWindowId window);
void Unmap(TWindowId window);

// The window that has the keyboard: _NET_ACTIVE_WINDOW, else the focus window's top-level
// ancestor; 0 when none.
TWindowId ActiveWindow();
// Makes the window the active one (restoring it when minimised); false when it is not viewable
// afterwards or the server refused the focus.
bool Activate(TWindowId window);
// Asks the window to close (WM_DELETE_WINDOW when it takes part in that protocol, else through
// _NET_CLOSE_WINDOW); false when neither is possible.
bool RequestClose(TWindowId window);
// Asks the window manager to minimise, maximise or restore the window; false without one.
bool Minimize(TWindowId window);
bool SetMaximized(TWindowId window, bool maximized);
// True when the window's program answers within `timeoutMs`: a _NET_WM_PING round trip when the
// window takes part in it, else whether the window still exists.
bool Responds(TWindowId window, int timeoutMs);

// The windows of the dock type (_NET_WM_WINDOW_TYPE_DOCK): panels and task bars.
std::vector<TWindowId> DockWindows();

// Rings the display's bell.
void Bell();

}  // namespace kv::xwin
