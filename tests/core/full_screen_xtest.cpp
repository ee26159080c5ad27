// The full-screen viewer on the display: activation at the current mode shows a full-screen window
// with a context and renders; deactivation removes it; an impossible size is refused unchanged.
#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/view/full_screen_viewer.h"
#include "core/gl/gl_binding.h"
#include "core/scene/scene_graph.h"
#include "platform/display_modes.h"
#include "platform/glx_display.h"
#include "platform/x11_display.h"
#include "support/run_loop_until.h"

// After the test framework, whose names the X macros would replace.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace kv {
namespace {

class FullScreen : public ::testing::Test {
protected:
  void SetUp() override {
    if (!GLXDisplayAvailable()) GTEST_SKIP() << "no X display with GLX";
    CurrentScreenMode(screenW, screenH, screenDepth);
    viewer->SetCamera(camera);
    viewer->Buffer().SetBackgroundColor(0x0000FF);  // red
  }
  int screenW = 0, screenH = 0, screenDepth = 0;
  TComponent owner;
  TGLSceneGraph* scene = new TGLSceneGraph(&owner);
  TGLCamera* camera = TGLBaseSceneObject::CreateAsChild<TGLCamera>(scene->Cameras());
  TGLFullScreenViewer* viewer = new TGLFullScreenViewer(&owner);
};

TEST_F(FullScreen, ActivatingAtTheCurrentModeSwitchesNothingAndRenders) {
  viewer->SetWidth(screenW);
  viewer->SetHeight(screenH);
  viewer->SetScreenDepth(screenDepth >= 32 ? sd32bits : sd24bits);
  int paints = 0;
  unsigned char centre[4] = {};
  viewer->Buffer().PostRender = [&](TObject*) {
    GL->glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
    ++paints;
  };
  viewer->SetFullScreenActive(true);
  ASSERT_TRUE(viewer->Active());
  EXPECT_FALSE(viewer->DisplaySwitched());
  ASSERT_NE(viewer->Form(), nullptr);
  EXPECT_TRUE(viewer->Buffer().HasRenderingContext());
  test::RunLoopUntil([&] { return paints > 0; });
  EXPECT_GT(paints, 0);
  EXPECT_EQ(centre[0], 255);
  viewer->SetFullScreenActive(false);
  EXPECT_FALSE(viewer->Active());
  EXPECT_EQ(viewer->Form(), nullptr);
  EXPECT_FALSE(viewer->Buffer().HasRenderingContext());
}

TEST_F(FullScreen, AnImpossibleSizeIsRefusedBeforeAnythingIsCreated) {
  viewer->SetWidth(20000);
  viewer->SetHeight(20000);
  EXPECT_THROW(viewer->SetFullScreenActive(true), EInvalidOperation);
  EXPECT_FALSE(viewer->Active());
  EXPECT_EQ(viewer->Form(), nullptr);
}

// Watches, on a connection of its own, the window-state requests that windows send to the window
// manager (there is none under the test display, so the requests are only seen, not carried out).
class StateRequestWatcher {
public:
  StateRequestWatcher() : display_(XOpenDisplay(nullptr)) {
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
    state_ = XInternAtom(display_, "_NET_WM_STATE", False);
    above_ = long(XInternAtom(display_, "_NET_WM_STATE_ABOVE", False));
  }
  ~StateRequestWatcher() { XCloseDisplay(display_); }
  // The stay-on-top requests (true: add, false: remove) for the window since the last call.
  std::vector<bool> AboveRequests(Window window) {
    XSync(X11Display(), False);
    XSync(display_, False);
    std::vector<bool> requests;
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == ClientMessage && event.xclient.message_type == state_ && event.xclient.window == window &&
          event.xclient.data.l[1] == above_)
        requests.push_back(event.xclient.data.l[0] == 1);
    }
    return requests;
  }

private:
  Display* display_;
  Atom state_;
  long above_;
};

TEST_F(FullScreen, StayOnTopHoldsWhileActiveAndAChangeRestartsTheWindow) {
  viewer->SetWidth(screenW);
  viewer->SetHeight(screenH);
  viewer->SetScreenDepth(screenDepth >= 32 ? sd32bits : sd24bits);
  StateRequestWatcher watcher;
  viewer->SetStayOnTop(true);
  viewer->SetFullScreenActive(true);
  Window first = viewer->Form()->Device();
  EXPECT_EQ(watcher.AboveRequests(first), std::vector<bool>{true});
  // The window's activation and deactivation.
  viewer->Form()->handle(FL_UNFOCUS);
  viewer->Form()->handle(FL_FOCUS);
  EXPECT_EQ(watcher.AboveRequests(first), (std::vector<bool>{false, true}));

  viewer->SetStayOnTop(false);
  ASSERT_TRUE(viewer->Active());
  Window second = viewer->Form()->Device();
  EXPECT_NE(second, first);
  viewer->Form()->handle(FL_UNFOCUS);
  viewer->Form()->handle(FL_FOCUS);
  EXPECT_TRUE(watcher.AboveRequests(second).empty());
  viewer->SetFullScreenActive(false);
}

// Whether the cursor over the pointer shows any pixel.
bool CursorVisible() {
  Display* display = X11Display();
  XSync(display, False);
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (!image) return false;
  bool visible = false;
  for (int i = 0; i < image->width * image->height; ++i) visible = visible || (image->pixels[i] >> 24) != 0;
  XFree(image);
  return visible;
}

TEST_F(FullScreen, TheCursorFollowsItsValueOverTheWindow) {
  int event = 0, error = 0;
  if (!XFixesQueryExtension(X11Display(), &event, &error)) GTEST_SKIP() << "no XFixes on the display";
  viewer->SetWidth(screenW);
  viewer->SetHeight(screenH);
  viewer->SetScreenDepth(screenDepth >= 32 ? sd32bits : sd24bits);
  viewer->SetCursor(crNone);
  viewer->SetFullScreenActive(true);
  X11SetPointerPosition(screenW / 2, screenH / 2);
  EXPECT_FALSE(CursorVisible());
  viewer->SetCursor(crCross);
  EXPECT_TRUE(CursorVisible());
  viewer->SetCursor(crNone);
  EXPECT_FALSE(CursorVisible());
  viewer->SetFullScreenActive(false);
  EXPECT_EQ(viewer->Cursor(), crNone);
}

}  // namespace
}  // namespace kv
