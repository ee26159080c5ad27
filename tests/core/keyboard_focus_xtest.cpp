// Keyboard state under an X display: keys and buttons pressed through XTest are seen held by
// their virtual-key codes while our window has the focus, released after, and never while
// another program's window has it. Runs alone: it moves the display's keyboard focus.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "core/view/keyboard.h"
#include "platform/keyboard_state.h"
#include "platform/virtual_keys.h"
#include "support/run_loop_until.h"

namespace kv {
namespace {

void WaitViewable(Display* d, Window w) {
  const bool viewable = test::RunLoopUntil([&] {
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
  });
  if (!viewable) FAIL() << "window never became viewable";
}

void Focus(Display* d, Window w) {
  XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
  XSync(d, False);
}

void Key(Display* d, unsigned long keysym, bool down) {
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, keysym), down, CurrentTime);
  XSync(d, False);
}

TEST(KeyboardFocus, KeysHeldOnlyWhileOurWindowHasFocus) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  Fl_Window window(50, 50, 200, 150, "keys");
  window.show();
  Display* d = fl_display;
  ASSERT_NE(d, nullptr);
  int event, error, major, minor;
  ASSERT_TRUE(XTestQueryExtension(d, &event, &error, &major, &minor)) << "XTEST missing";
  WaitViewable(d, fl_xid(&window));
  Focus(d, fl_xid(&window));
  ASSERT_TRUE(ProcessHasKeyboardFocus());

  Key(d, XK_q, true);
  EXPECT_TRUE(IsVirtualKeyHeld('Q'));
  EXPECT_FALSE(IsVirtualKeyHeld('W'));
  Key(d, XK_q, false);
  EXPECT_FALSE(IsVirtualKeyHeld('Q'));

  Key(d, XK_Shift_R, true);
  EXPECT_TRUE(IsVirtualKeyHeld(VK_SHIFT));
  EXPECT_TRUE(IsVirtualKeyHeld(VK_RSHIFT));
  EXPECT_FALSE(IsVirtualKeyHeld(VK_LSHIFT));
  Key(d, XK_Shift_R, false);
  EXPECT_FALSE(IsVirtualKeyHeld(VK_SHIFT));

  Key(d, XK_F11, true);
  EXPECT_TRUE(IsVirtualKeyHeld(VK_F11));
  Key(d, XK_F11, false);

  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XSync(d, False);
  EXPECT_TRUE(IsVirtualKeyHeld(VK_LBUTTON));
  EXPECT_FALSE(IsVirtualKeyHeld(VK_RBUTTON));
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
  EXPECT_FALSE(IsVirtualKeyHeld(VK_LBUTTON));

  // Another program's window takes the focus: its keys are not ours to read.
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  Window foreign = XCreateSimpleWindow(other, DefaultRootWindow(other), 300, 300, 100, 100, 0, 0, 0);
  XMapWindow(other, foreign);
  XSync(other, False);
  WaitViewable(d, foreign);
  Focus(d, foreign);
  EXPECT_FALSE(ProcessHasKeyboardFocus());
  Key(d, XK_q, true);
  EXPECT_FALSE(IsVirtualKeyHeld('Q'));
  Focus(d, fl_xid(&window));  // back to us while the key is still down
  EXPECT_TRUE(IsVirtualKeyHeld('Q'));
  Key(d, XK_q, false);
  XDestroyWindow(other, foreign);
  XCloseDisplay(other);
  window.hide();
}

}  // namespace
}  // namespace kv
