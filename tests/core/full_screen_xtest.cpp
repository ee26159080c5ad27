// The full-screen viewer on the display: activation at the current mode shows a full-screen window
// with a context and renders; deactivation removes it; an impossible size is refused unchanged.
#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <chrono>

#include "core/full_screen_viewer.h"
#include "core/gl_binding.h"
#include "core/scene_graph.h"
#include "platform/display_modes.h"
#include "platform/glx_display.h"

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
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (paints == 0 && std::chrono::steady_clock::now() < end) Fl::wait(0.05);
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

}  // namespace
}  // namespace kv
