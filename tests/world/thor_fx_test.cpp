// The lightning manager's bolt, without drawing.
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/vector_geometry.h"
#include "world/thor_fx.h"

namespace kv {
namespace {

// Checks the points a bolt is made of, with no context or drawing. Each test changes settings on a
// fresh manager, computes through CalcBolt or AdvanceTime, then reads Points(). The fixed seed
// makes the random displacement repeat from run to run, so the bounds on a wild bolt cannot fail
// by chance.
class ThorManager : public ::testing::Test {
protected:
  void SetUp() override { thor.SetRandomSeed(11); }
  TGLThorFXManager thor;
};

// Without displacement every point lies on the line to the target, point i at i / N of it.
TEST_F(ThorManager, AStillBoltRunsStraightTowardsTheTarget) {
  thor.SetWildness(0);
  const TVector4f targets[] = {{0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -2, 0}, {3, 0, 0, 0}, {0, -2, 0, 0}, {1, 2, -3, 0}};
  for (const TVector4f& target : targets) {
    thor.SetTarget(target);
    thor.CalcBolt();
    ASSERT_EQ(thor.Points().size(), 64u);
    // The last index is 63, so the bolt stops at 63/64 of the way, short of the target. For target
    // (1, 2, -3), point 32 is (0.5, 1, -1.5).
    for (size_t i = 0; i < 64; ++i)
      for (int axis = 0; axis < 3; ++axis)
        ASSERT_NEAR(thor.Points()[i][axis], target[axis] * float(i) / 64, 1e-5f)
            << "target (" << target.x << ", " << target.y << ", " << target.z << "), point " << i;
  }
}

TEST_F(ThorManager, WildnessBendsTheBoltButItStaysNearTheLine) {
  thor.SetTarget({0, 0, 4, 0});
  thor.CalcBolt();
  float largest = 0;
  // With the target on the z axis, the distance from the line is just the length of (x, y).
  for (const TVector4f& p : thor.Points()) largest = std::max(largest, MagnitudeXY(p.x, p.y));
  EXPECT_GT(largest, 0.01f);
  EXPECT_LT(largest, 1.0f);  // half the width times Wildness at each level: under 1 in all
  EXPECT_EQ(thor.Points()[0], (TVector4f{0, 0, 0, 0})) << "the bolt starts at the origin";
}

TEST_F(ThorManager, TwoPointsMakeAStraightBolt) {
  thor.SetMaxpoints(2);
  thor.SetVibrate(5);
  thor.CalcBolt();
  ASSERT_EQ(thor.Points().size(), 2u);
  EXPECT_EQ(thor.Points()[0], (TVector4f{0, 0, 0, 0}));
  EXPECT_NEAR(thor.Points()[1].x, 0, 1e-6f);
  // Point 1 of 2 lies halfway to the default target (0, 1, 0); neither Vibrate nor the default
  // Wildness moves it.
  EXPECT_NEAR(thor.Points()[1].y, 0.5f, 1e-6f);
  EXPECT_NEAR(thor.Points()[1].z, 0, 1e-6f);
}

TEST_F(ThorManager, PointCountsBelowTwoStayInsideTheBuffer) {
  for (const int n : {1, 0, -3}) {
    thor.SetMaxpoints(n);
    thor.CalcBolt();
    EXPECT_EQ(thor.Points().size(), size_t(std::max(n, 0)));
  }
}

TEST_F(ThorManager, MaxpointsStopsAtItsLimit) {
  // The first value past the limit, and the largest 32-bit int, where adding one would overflow.
  for (const int asked : {TGLThorFXManager::kMaxPoints + 1, 2147483647}) {
    thor.SetMaxpoints(asked);
    EXPECT_EQ(thor.Maxpoints(), TGLThorFXManager::kMaxPoints);
  }
  thor.CalcBolt();
  EXPECT_EQ(thor.Points().size(), size_t(TGLThorFXManager::kMaxPoints));
}

TEST_F(ThorManager, DisabledKeepsTheBoltAndLoweringMaxpointsCutsIt) {
  thor.AdvanceTime(0.1, 0);
  // A copy, because later calls change the manager's own points.
  const std::vector<TVector4f> bolt(thor.Points().begin(), thor.Points().end());
  thor.SetDisabled(true);
  thor.AdvanceTime(0.1, 0);
  EXPECT_TRUE(std::equal(bolt.begin(), bolt.end(), thor.Points().begin(), thor.Points().end()));
  thor.SetMaxpoints(10);
  ASSERT_EQ(thor.Points().size(), 10u);
  // Compares only the first 10 points of the longer copy: cutting keeps the start of the bolt and
  // recomputes nothing.
  EXPECT_TRUE(std::equal(thor.Points().begin(), thor.Points().end(), bolt.begin()));
  thor.SetDisabled(false);
  thor.SetWildness(0);
  thor.AdvanceTime(0.1, 0);
  EXPECT_NEAR(thor.Points()[9].y, 0.9f, 1e-5f);  // recomputed with 10 points
}

TEST_F(ThorManager, OnCalcPointMovesPointsBeforeTheTurn) {
  thor.SetWildness(0);
  thor.SetTarget({0, 0, -1, 0});  // turned half a revolution about X: y and z change sign
  // z keeps its computed 3/64 for point 3, which the turn makes -3/64; x lies along the turning
  // axis and stays 3.
  thor.OnCalcPoint = [](TObject*, int index, float& x, float& y, float&) {
    x = float(index);
    y = 1;
  };
  thor.CalcBolt();
  EXPECT_NEAR(thor.Points()[3].x, 3, 1e-5f);
  EXPECT_NEAR(thor.Points()[3].y, -1, 1e-5f);
  EXPECT_NEAR(thor.Points()[3].z, -3.0f / 64, 1e-5f);
}

// A zero vector has no direction, and dividing by its length would give NaN.
TEST_F(ThorManager, AZeroTargetGivesAFiniteBoltAtTheOrigin) {
  thor.SetTarget({0, 0, 0, 0});
  thor.CalcBolt();
  for (const TVector4f& p : thor.Points()) {
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_EQ(p.z, 0);
  }
}

}  // namespace
}  // namespace kv
