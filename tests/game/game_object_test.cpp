// Game objects: distance clipping of the per-frame handler and the object mover.
#include <gtest/gtest.h>

#include <cmath>

#include "core/scene/scene_graph.h"
#include "core/scene/scene_object_kinds.h"
#include "game/game_mover.h"
#include "game/game_object.h"

namespace kv {
namespace {

class GameObjects : public testing::Test {
protected:
  GameObjects() {
    player_ = TGLBaseSceneObject::CreateAsChild<TGLSceneObject>(scene_.Objects());
    object_ = TGLBaseSceneObject::CreateAsChild<TGLSceneObject>(scene_.Objects());
    object_->SetName("Crate");
    player_->SetPositionXYZ(1, 2, 3);
  }
  TGLSceneGraph scene_;
  TGLSceneObject* player_;
  TGLSceneObject* object_;
};

TEST_F(GameObjects, ClippingHidesBeyondTheDistanceOnlyAndShowsAgainNextFrame) {
  struct TCase {
    float Offset;
    bool Clipping, Visible;
  };
  const TCase cases[] = {{100, true, true}, {101, true, false}, {101, false, true}, {0, true, true}};
  const TGameObjectContext game{player_, 100, {}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Offset);
    object_->SetPositionXYZ(1 + c.Offset, 2, 3);
    TGameObjectBlock block;
    block.EnableClipping = c.Clipping;
    object_->SetVisible(!c.Visible);  // hidden by a script, or shown: the handler decides each frame
    GameObjectProgress(*object_, block, game);
    EXPECT_EQ(object_->Visible(), c.Visible);
  }
}

// The positions a mover passes, frame by frame.
std::vector<float> MoveX(TGameMoveToThread& mover, TGLBaseSceneObject& object, double frame, int frames) {
  std::vector<float> xs;
  for (int i = 0; i < frames && mover.Running(); ++i) {
    mover.Advance(frame);
    xs.push_back(object.Position()->X());
  }
  return xs;
}

TEST_F(GameObjects, MoverStepsTowardsTheTargetNeverPastItAndStops) {
  TGameMoveToThread mover;
  mover.ObjectName = "CRATE";
  mover.TargetX = 10;
  mover.Speed = 0.3;  // steps of 3
  mover.Interval = 100;
  ASSERT_TRUE(mover.Start(scene_.Objects()));
  // Frames of 50 ms: a step every second frame.
  EXPECT_EQ(MoveX(mover, *object_, 0.05, 100), (std::vector<float>{0, 3, 3, 6, 6, 9, 9, 10}));
  EXPECT_FALSE(mover.Running());
  EXPECT_EQ(object_->Position()->Y(), 0);
  // From beyond the target it comes back, still without passing it.
  object_->SetPositionXYZ(14, 0, 0);
  mover.Interval = 0;
  ASSERT_TRUE(mover.Start(scene_.Objects()));
  EXPECT_EQ(MoveX(mover, *object_, 0.001, 100), (std::vector<float>{11, 10}));
}

TEST_F(GameObjects, MoverEndsWhenItsObjectGoesOrTheGameStopsIt) {
  TGameMoveToThread mover;
  mover.ObjectName = "Missing";
  EXPECT_FALSE(mover.Start(scene_.Objects()));
  EXPECT_FALSE(mover.Running());
  mover.ObjectName = "Crate";
  mover.TargetX = 5;
  mover.Speed = 0.1;
  TGameMovers movers;
  movers.Add(&mover);
  ASSERT_TRUE(mover.Start(scene_.Objects()));
  movers.Advance(0.02);
  EXPECT_FLOAT_EQ(object_->Position()->X(), 0.5f);
  movers.StopAll();
  EXPECT_FALSE(mover.Running());
  ASSERT_TRUE(mover.Start(scene_.Objects()));
  object_->Free();
  EXPECT_FALSE(mover.Running());
  movers.Advance(0.02);  // nothing left to move
}

}  // namespace
}  // namespace kv
