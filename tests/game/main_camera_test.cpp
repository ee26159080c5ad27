// The third-person follow and the zoom factors, on a real camera and target.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/scene/camera.h"
#include "game/main_camera.h"

namespace kv {
namespace {

struct TFollowRig {
  TFollowRig(float cameraZ, float cameraY) {
    player = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(root.get());
    camera = TGLBaseSceneObject::CreateAsChild<TGLCamera>(root.get());
    camera->SetTargetObject(player);
    camera->SetPositionXYZ(0, cameraY, cameraZ);
  }
  std::unique_ptr<TGLBaseSceneObject> root = std::make_unique<TGLBaseSceneObject>();
  TGLBaseSceneObject* player = nullptr;
  TGLCamera* camera = nullptr;
};

TEST(MainCamera, FollowPullsTheCameraInByItsFactorUntilWithinTheDistanceThenStays) {
  TFollowRig rig(20, 0);
  const TCameraFollow follow{10, 0.9, 0, 0, false};
  for (int tick = 1; tick <= 12; ++tick) {
    FollowPlayer(*rig.camera, *rig.player, follow);
    const float expected = tick < 7 ? float(20 * std::pow(0.9, tick)) : float(20 * std::pow(0.9, 7));
    EXPECT_NEAR(rig.camera->TargetDistance(), expected, 1e-3) << "tick " << tick;
  }
  EXPECT_NEAR(rig.camera->TargetDistance(), 9.566, 1e-3);
}

TEST(MainCamera, FollowStepsTheHeightUpThenDownWithTheNewHeight) {
  struct TCase {
    float CameraY, Height, Speed, Expected;
  } cases[] = {
      {0, 2, 0.5f, 0.5f},   // below the aim: up one step
      {5, 2, 0.5f, 4.5f},   // above: down one step
      {2, 2, 0.5f, 2},      // at the aim: stays
      {1.8f, 2, 0.5f, 1.8f},  // up past the aim, then down again with the new height
  };
  for (const TCase& c : cases) {
    TFollowRig rig(5, c.CameraY);
    rig.player->SetPositionXYZ(0, 0, 0);
    FollowPlayer(*rig.camera, *rig.player, {100, 0.9, c.Height, c.Speed, false});
    EXPECT_FLOAT_EQ(rig.camera->Position()->Y(), c.Expected) << c.CameraY;
  }
}

TEST(MainCamera, WheelFactorIsAPowerOfOnePointOneFromDistanceOneAndOnePointOneBelow) {
  struct TCase {
    float Distance;
    int Delta;
    float Factor;
  } cases[] = {{5, 120, 1.0364f}, {5, -120, 0.9649f}, {1, 320, 1.1f}, {0.5f, 120, 1.1f}, {0.5f, -120, 1.1f}};
  for (const TCase& c : cases) EXPECT_NEAR(WheelZoomFactor(c.Distance, c.Delta), c.Factor, 1e-4) << c.Distance << " " << c.Delta;
}

}  // namespace
}  // namespace kv
