// Key polling over the X display that FLTK opens (XQueryKeymap, XQueryPointer, XGetInputFocus).
#include "platform/keyboard_state.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include "platform/virtual_keys.h"
#include "platform/x_error_trap.h"
#include "platform/x11_display.h"

namespace kv {

namespace {

// True when `w` or one of its ancestors is a shown FLTK window of this process.
bool IsOwnWindow(Display* d, Window w) {
  while (w && w != PointerRoot) {
    if (fl_find(w)) return true;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    if (w == root) return false;
    w = parent;
  }
  return false;
}

// The deepest window under the pointer (focus-follows-pointer without a window manager).
Window WindowUnderPointer(Display* d) {
  Window w = DefaultRootWindow(d), root, child;
  int rx, ry, x, y;
  unsigned mask;
  while (XQueryPointer(d, w, &root, &child, &rx, &ry, &x, &y, &mask) && child) w = child;
  return w;
}

}  // namespace

bool ProcessHasKeyboardFocus() {
  Display* d = X11Display();
  if (!d) return false;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  if (focus == None) return false;
  // The walks query windows of other programs, which may vanish meanwhile: such a window is not ours.
  TXErrorTrap trap(d);
  if (focus == PointerRoot) focus = WindowUnderPointer(d);
  return IsOwnWindow(d, focus) && trap.ErrorCode() == 0;
}

bool IsKeyDownNow(int virtualKey) {
  Display* d = X11Display();
  if (!d || !ProcessHasKeyboardFocus()) return false;
  if (int button = VirtualKeyToPointerButton(virtualKey)) {
    Window root, child;
    int rx, ry, x, y;
    unsigned mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &x, &y, &mask);
    return (mask & (Button1Mask << (button - 1))) != 0;
  }
  char keys[32];
  XQueryKeymap(d, keys);
  for (unsigned long keysym : VirtualKeyToKeysyms(virtualKey)) {
    KeyCode code = XKeysymToKeycode(d, keysym);
    if (code && (keys[code / 8] & (1 << (code % 8)))) return true;
  }
  return false;
}

}  // namespace kv
