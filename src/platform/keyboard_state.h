// Polling of the keyboard and mouse buttons of the X display, by Windows virtual-key code.
// Key state is read only while a window of this process has the keyboard focus, so that a game
// cannot watch what is typed into other programs.
#pragma once

namespace kv {

// True when the key or mouse button of `virtualKey` is down now and a window of this process has
// the focus; false without a display or for codes that no key produces.
bool IsKeyDownNow(int virtualKey);
// True when the X keyboard focus is on a window of this process (or one of its subwindows); with
// focus-follows-pointer, when the pointer is over one.
bool ProcessHasKeyboardFocus();

}  // namespace kv
