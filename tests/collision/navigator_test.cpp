// The navigator's yaw and pitch with their angle totals and lock.
#include "collision/navigator.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/scene/base_scene_object.h"

namespace kv {
namespace {

// Checks that yaw and pitch turn the moving object and keep the navigator's own angle totals in
// step. The fixture gives each test a new object with the Y axis as virtual up. Totals can be set
// directly to choose a starting point, and the tests compare them with the object's direction
// after a turn.
class Navigator : public ::testing::Test {
protected:
  Navigator() : object_(std::make_unique<TGLBaseSceneObject>()), navigator_(std::make_unique<TGLNavigator>()) {
    navigator_->SetMovingObject(object_.get());
    navigator_->SetUseVirtualUp(true);
    navigator_->SetVirtualUp({0, 1, 0, 0});
  }
  std::unique_ptr<TGLBaseSceneObject> object_;
  std::unique_ptr<TGLNavigator> navigator_;
};

TEST_F(Navigator, YawKeepsTheHorizontalTotalWithinAFullTurn) {
  struct Case {
    float start, yaw, total;
  };
  // Yaw is subtracted from the total and the result brought into one turn: 10 - 30 = -20 gives
  // 340, 10 - 735 = -725 gives 355 after three full turns, and 350 + 20 = 370 gives 10.
  for (const Case& c : {Case{10, 30, 340}, Case{10, 735, 355}, Case{10, 5, 5}, Case{350, -20, 10}}) {
    navigator_->SetHorizontalAngle(c.start);
    navigator_->YawDegrees(c.yaw);
    EXPECT_NEAR(navigator_->HorizontalAngle(), c.total, 1e-3) << c.start << " yawed by " << c.yaw;
  }
}

TEST_F(Navigator, YawTurnsTheObjectAboutTheVirtualUp) {
  navigator_->YawDegrees(90);
  const TVector4f d = object_->Direction()->AsVector();
  EXPECT_NEAR(d.y, 0, 1e-5);
  // The absolute value leaves open to which side the object turns.
  EXPECT_NEAR(std::fabs(d.x), 1, 1e-5);  // a quarter turn from (0, 0, 1)
  EXPECT_NEAR(object_->Up()->Y(), 1, 1e-5);
}

TEST_F(Navigator, PitchRespectsTheLockAndWrapsWithoutIt) {
  struct Case {
    bool lock;
    float min, max, start, pitch, total;
    bool turns;
  };
  const Case cases[] = {
      {true, 0, 0, 0, 10, 0, false},      // the game's setting refuses every pitch
      {true, 0, 0, 0, -10, 0, false},
      {true, -80, 80, 70, 20, 80, true},  // pitches by the 10 degrees left
      {true, -80, 80, 80, 5, 80, false},  // at the limit: nothing
      {true, -80, 80, -75, -10, -80, true},
      {false, 0, 0, 170, 20, -170, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " pitched by " << c.pitch);
    // The object is shared by all cases, so its axes are reset; a tilt left from the previous
    // pitch would spoil the check for a nonzero Y. Without the lock, 170 + 20 = 190 wraps to -170.
    object_->SetDirection({0, 0, 1, 0});
    object_->SetUp({0, 1, 0, 0});
    navigator_->SetAngleLock(c.lock);
    navigator_->SetMinAngle(c.min);
    navigator_->SetMaxAngle(c.max);
    navigator_->SetVerticalAngle(c.start);
    navigator_->PitchDegrees(c.pitch);
    EXPECT_NEAR(navigator_->VerticalAngle(), c.total, 1e-3);
    EXPECT_EQ(object_->Direction()->Y() != 0, c.turns);
  }
  // The pitch actually applied under the lock is the part left to the limit.
  object_->SetDirection({0, 0, 1, 0});
  object_->SetUp({0, 1, 0, 0});
  navigator_->SetAngleLock(true);
  navigator_->SetMaxAngle(80);
  // Setting the total does not tilt the object, so the direction below shows the 10 applied
  // degrees alone. The minimum is still 0 from the last case and does not matter for an upward
  // pitch.
  navigator_->SetVerticalAngle(70);
  navigator_->PitchDegrees(20);
  EXPECT_NEAR(object_->Direction()->Y(), std::sin(DegreesToRadians(10)), 1e-5);
}

TEST_F(Navigator, WithoutMovingObjectTurnsDoNothing) {
  object_.reset();  // freeing the object clears the reference
  EXPECT_EQ(navigator_->MovingObject(), nullptr);
  navigator_->YawDegrees(30);
  navigator_->PitchDegrees(30);
  EXPECT_EQ(navigator_->HorizontalAngle(), 0);
  EXPECT_EQ(navigator_->VerticalAngle(), 0);
  EXPECT_EQ(navigator_->RightVector(), (TVector4f{}));
}

}  // namespace
}  // namespace kv
