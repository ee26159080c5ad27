// Mouse look on a real X display: turns by the pointer's offset from the centre and recentres it.
#include <gtest/gtest.h>

#include <memory>

#include "collision/navigator.h"
#include "collision/user_interface.h"
#include "core/image/platform_helpers.h"
#include "core/scene/base_scene_object.h"
#include "platform/x11_display.h"

namespace kv {
namespace {

// Steers a navigator with real pointer movements and checks its angle totals, the pointer position
// and the cursor's visibility. The fixture links a scene object to a navigator and the navigator
// to the user interface. Steering has to begin first; after that each turn takes a cursor sample
// followed by an apply, which reports whether anything turned.
class MouseLook : public ::testing::Test {
protected:
  void SetUp() override {
    if (!X11Display()) GTEST_SKIP() << "no X display";
    object_ = std::make_unique<TGLBaseSceneObject>();
    navigator_ = std::make_unique<TGLNavigator>();
    navigator_->SetMovingObject(object_.get());
    navigator_->SetUseVirtualUp(true);
    // This up vector has length 2 and a w of 1, so the expected angles must also hold for an up
    // that is not normalised.
    navigator_->SetVirtualUp({0, 2, 0, 1});
    navigator_->SetAngleLock(true);
    navigator_->SetMaxAngle(60);
    navigator_->SetMinAngle(-60);
    ui_ = std::make_unique<TGLUserInterface>();
    ui_->SetMouseSpeed(20);
    ui_->SetGLNavigator(navigator_.get());
  }
  TPoint Pointer() {
    TPoint p;
    GetMouseCursorPos(p);
    return p;
  }
  // Members are destroyed in reverse order, so the interface goes before its navigator and the
  // navigator before its object.
  std::unique_ptr<TGLBaseSceneObject> object_;
  std::unique_ptr<TGLNavigator> navigator_;
  std::unique_ptr<TGLUserInterface> ui_;
};

TEST_F(MouseLook, TurnsByThePointerOffsetAndRecentresThePointer) {
  ui_->BeginMouseSteering();
  const TGLScreenPoint centre = ui_->ScreenCentre();
  EXPECT_EQ(Pointer().x, centre.X);
  EXPECT_FALSE(X11CursorShown());

  SetMouseCursorPos(centre.X + 10, centre.Y - 5);
  ui_->SampleCursor();
  EXPECT_TRUE(ui_->ApplyMouseSteering());
  // Moving right lowers the horizontal total: 0 - 2 wraps to 358.
  EXPECT_NEAR(navigator_->HorizontalAngle(), 358, 1e-3);  // 10 pixels x 20 / 100
  EXPECT_NEAR(navigator_->VerticalAngle(), 1, 1e-3);      // 5 pixels up
  // Recentring makes the next sample measure new movement only; otherwise the same offset would
  // turn again.
  EXPECT_EQ(Pointer().x, centre.X);
  EXPECT_EQ(Pointer().y, centre.Y);

  ui_->SampleCursor();
  EXPECT_FALSE(ui_->ApplyMouseSteering());  // at the centre: no turn

  ui_->SetInvertMouse(true);
  SetMouseCursorPos(centre.X, centre.Y - 5);
  ui_->SampleCursor();
  ui_->ApplyMouseSteering();
  // The same 5 pixels up now count as -1, which takes the total from 1 back to 0.
  EXPECT_NEAR(navigator_->VerticalAngle(), 0, 1e-3);  // vertical only is inverted
  EXPECT_NEAR(navigator_->HorizontalAngle(), 358, 1e-3);

  ui_->EndMouseSteering();
  EXPECT_TRUE(X11CursorShown());
  EXPECT_FALSE(ui_->ApplyMouseSteering());
}

TEST_F(MouseLook, BeginningTwiceHidesTheCursorOnce) {
  ui_->BeginMouseSteering();
  ui_->BeginMouseSteering();
  ui_->EndMouseSteering();
  EXPECT_TRUE(X11CursorShown());  // one show balances the one hide
}

}  // namespace
}  // namespace kv
