// Terrain statics of the collision engine over a real terrain renderer: bodies land on the
// height map and rest at its height, on flat ground and on slopes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "../world/terrain_test_source.h"
#include "collision/dce_colliders.h"
#include "collision/dce_gathering.h"
#include "collision/dce_manager.h"
#include "world/terrain_renderer.h"

namespace kv {
namespace {

class DCETerrain : public ::testing::Test {
protected:
  // The terrain lies in the x-z plane with its heights up y, as a game's height map does.
  void Place(std::function<int(int, int)> height, TVector4f scale, float baseY) {
    source = std::make_unique<TFunctionHDS>(std::move(height));
    terrain = TGLBaseSceneObject::CreateAsChild<TGLTerrainRenderer>(root.get());
    terrain->SetDirection({0, 1, 0, 0});
    terrain->SetUp({0, 0, -1, 0});
    terrain->SetScale(scale);
    terrain->SetPositionXYZ(0, baseY, 0);
    terrain->SetHeightDataSource(source.get());
    TGLDCEStatic* item = FindOrAddDCEStatic(terrain->Behaviours());
    item->SetShape(csTerrain);
    item->SetManager(manager.get());
  }
  TGLDCEDynamic* Drop(float x, float y, float z) {
    auto* node = TGLBaseSceneObject::CreateAsChild<TGLBaseSceneObject>(root.get());
    node->SetPositionXYZ(x, y, z);
    TGLDCEDynamic* body = FindOrAddDCEDynamicOfObject(node);
    body->SetSize({0.5f, 0.5f, 0.5f, 0});
    body->SetManager(manager.get());
    return body;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) root->AdvanceTime(0.02, time += 0.02);
  }
  static TAffineVector3f At(TGLDCEDynamic* body) { return VectorToAffine(body->OwnerObject()->AbsolutePosition()); }

  std::unique_ptr<TGLBaseSceneObject> root = std::make_unique<TGLBaseSceneObject>();
  std::unique_ptr<TGLDCEManager> manager = std::make_unique<TGLDCEManager>();
  std::unique_ptr<TFunctionHDS> source;
  TGLTerrainRenderer* terrain = nullptr;
  double time = 0;
};

TEST_F(DCETerrain, BodyFallsOntoTheHeightMapAndRestsAtItsHeight) {
  Place([](int, int) { return 12800; }, {1, 1, 0.01f, 0}, -2);  // surface at y = -2 + 1
  ASSERT_FLOAT_EQ(terrain->HeightAtPoint({3, 0, 4}), 1);
  manager->SetGravity(-30);
  TGLDCEDynamic* body = Drop(3, 3, 4);
  Frames(150);
  EXPECT_NEAR(At(body).y, -1 + 0.5f, 0.02f);
  EXPECT_TRUE(body->OnGround());
  EXPECT_NEAR(body->GroundNormal().y, 1, 1e-4f);
}

TEST_F(DCETerrain, BodyOnASlopeStaysOnTheSurfaceWithTheSlopesNormal) {
  // Heights rise by half a unit per unit of x: the surface's normal is (-1, 2, 0) / sqrt(5).
  Place([](int x, int) { return 64 * x; }, {1, 1, 1, 0}, 0);
  ASSERT_NEAR(terrain->HeightAtPoint({6, 0, 0}), 3, 1e-5f);
  manager->SetGravity(-30);
  TGLDCEDynamic* body = Drop(10, 12, 3);
  Frames(60);
  const TAffineVector3f p = At(body);
  const float clearance = 0.5f * std::sqrt(5.0f) / 2;  // the radius measured upright on the slope
  EXPECT_NEAR(p.y - terrain->HeightAtPoint(p), clearance, 0.03f);
  EXPECT_TRUE(body->OnGround());
  EXPECT_NEAR(body->GroundNormal().x, -1 / std::sqrt(5.0f), 0.01f);
  EXPECT_NEAR(body->GroundNormal().y, 2 / std::sqrt(5.0f), 0.01f);
}

TEST_F(DCETerrain, OnlyTerrainRenderersAnswerHeights) {
  TGLBaseSceneObject plain;
  EXPECT_FALSE(TerrainHeightQueryOf(plain));
  Place([](int, int) { return 256; }, {1, 1, 1, 0}, 0);
  const TDCEHeightQuery query = TerrainHeightQueryOf(*terrain);
  ASSERT_TRUE(query);
  EXPECT_FLOAT_EQ(query({1, 0, 1, 1}), 2);
}

}  // namespace
}  // namespace kv
