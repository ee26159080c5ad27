// The viewer's context menu under an X display: a right click (through XTest) over a windowed
// viewer that holds a popup menu opens it, and choosing an item from the keyboard runs its
// OnClick. Runs alone: it moves the pointer and the keyboard focus.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <string>

#include "core/view/scene_viewer.h"
#include "platform/glx_display.h"
#include "platform/popup_menu.h"
#include "support/run_loop_until.h"

namespace kv {
namespace {

void Key(Display* d, unsigned long keysym) {
  for (bool down : {true, false}) XTestFakeKeyEvent(d, XKeysymToKeycode(d, keysym), down, CurrentTime);
  XSync(d, False);
}

TEST(ViewerPopupMenu, RightClickOpensTheMenuAndAChosenItemRuns) {
  if (!GLXDisplayAvailable()) GTEST_SKIP() << "no X display with GLX";
  TComponent owner;
  Fl_Window window(40, 40, 200, 150, "popup");
  auto* viewer = new TGLSceneViewer(&owner, 0, 0, 200, 150);
  window.end();
  window.show();
  Display* d = fl_display;
  int event, error, major, minor;
  ASSERT_TRUE(XTestQueryExtension(d, &event, &error, &major, &minor)) << "XTEST missing";
  const bool mapped = test::RunLoopUntil([&] {
    XWindowAttributes a;
    return XGetWindowAttributes(d, fl_xid(&window), &a) && a.map_state == IsViewable;
  });
  ASSERT_TRUE(mapped);

  auto* menu = new TPopupMenu(&owner);
  std::string chosen;
  bool opened = false, done = false;
  auto record = [&](TMenuItem* item) {
    chosen = item->Caption();
    done = true;
  };
  menu->Add("First", record);
  menu->Add("-");
  menu->Add("Second", record);
  menu->OnPopup = [&](TObject*) {
    opened = true;
    // Chosen from the keyboard once the menu is up: the first item, then Return.
    Fl::add_timeout(0.3, [](void* display) {
      Key(static_cast<Display*>(display), XK_Down);
      Key(static_cast<Display*>(display), XK_Return);
    }, d);
  };
  viewer->SetPopupMenu(menu);

  int rootX = 0, rootY = 0;
  Window child;
  XTranslateCoordinates(d, fl_xid(&window), DefaultRootWindow(d), 100, 75, &rootX, &rootY, &child);
  XTestFakeMotionEvent(d, -1, rootX, rootY, CurrentTime);
  XTestFakeButtonEvent(d, 3, True, CurrentTime);
  XTestFakeButtonEvent(d, 3, False, CurrentTime);
  XSync(d, False);
  test::RunLoopUntil([&] { return opened; });
  EXPECT_TRUE(opened);
  test::RunLoopUntil([&] { return done; });
  EXPECT_EQ(chosen, "First");

  delete menu;  // the viewer lets go of it
  EXPECT_EQ(viewer->PopupMenu(), nullptr);
  window.hide();
}

}  // namespace
}  // namespace kv
