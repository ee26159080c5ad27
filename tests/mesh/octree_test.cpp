// The triangle octree: triangle tests, where triangles are stored, and sphere sweeps against the
// same query over every triangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "mesh/octree.h"

namespace kv {
namespace {

using V3Octree = TAffineVector3f;

TEST(TriangleTriangle, IntersectionCases) {
  const struct {
    const char* name;
    V3Octree v[3], u[3];
    bool meet;
  } cases[] = {
      {"crossing planes", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0.5f, 0.5f, -1}, {0.5f, 0.5f, 1}, {1.5f, 0.5f, 0}}, true},
      {"one side of the plane", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0, 0, 1}, {2, 0, 1}, {0, 2, 2}}, false},
      {"planes cross outside", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{5, 5, -1}, {5, 5, 1}, {6, 5, 0}}, false},
      {"touching at a corner", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {2, 0, 1}, {2, 0, -1}}, true},
      {"coplanar overlapping", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0.5f, 0.5f, 0}, {3, 0.5f, 0}, {0.5f, 3, 0}}, true},
      {"coplanar nested", {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {{0.5f, 0.5f, 0}, {1, 0.5f, 0}, {0.5f, 1, 0}}, true},
      {"coplanar apart", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{2, 2, 0}, {3, 2, 0}, {2, 3, 0}}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrianglesIntersect(c.v[0], c.v[1], c.v[2], c.u[0], c.u[1], c.u[2]), c.meet) << c.name;
    EXPECT_EQ(TrianglesIntersect(c.u[0], c.u[1], c.u[2], c.v[0], c.v[1], c.v[2]), c.meet) << c.name << " swapped";
  }
}

// The leaves of `tree` holding triangle start k.
int LeavesHolding(const TOctree& tree, int k) {
  int found = 0;
  auto visit = [&](auto& self, const TOctreeNode* node) -> void {
    if (!node->Children[0]) {
      found += int(std::count(node->TriangleStarts.begin(), node->TriangleStarts.end(), k));
      return;
    }
    for (auto* child : node->Children) self(self, child);
  };
  visit(visit, tree.Root());
  return found;
}

TEST(Octree, TrianglesLandInEveryLeafTheyTouch) {
  TAffineVectorList triangles;
  triangles.AppendThree({0.1f, 0.1f, 0.1f}, {0.2f, 0.1f, 0.1f}, {0.1f, 0.2f, 0.1f});      // one leaf
  triangles.AppendThree({-2, -2, 0.5f}, {6, -2, 0.5f}, {-2, 6, 0.5f});                   // all corners outside the box
  triangles.AppendThree({0.1f, 0.1f, 1}, {0.9f, 0.1f, 1}, {0.1f, 0.9f, 1});              // on the plane between children
  triangles.AppendThree({5, 5, 5}, {6, 5, 5}, {5, 6, 5});                                // outside the box
  TOctree tree;
  tree.Build({0, 0, 0}, {2, 2, 2}, triangles, 1);
  EXPECT_EQ(LeavesHolding(tree, 0), 1);
  EXPECT_EQ(LeavesHolding(tree, 3), 4);   // the z = 0.5 slab of all four lower-z children
  EXPECT_EQ(LeavesHolding(tree, 6), 2);   // in the child below and the child above z = 1
  EXPECT_EQ(LeavesHolding(tree, 9), 0);
  tree.Build({0, 0, 0}, {2, 2, 2}, triangles, 0);
  EXPECT_EQ(tree.Root()->Children[0], nullptr);
  EXPECT_EQ(tree.Root()->TriangleStarts, (std::vector<int>{0, 3, 6}));
}

TEST(Octree, ChildBoxesFollowTheTreeOrder) {
  TAffineVectorList none;
  TOctree tree;
  tree.Build({0, 0, 0}, {2, 4, 6}, none, 1);
  EXPECT_EQ(tree.Root()->Children[0]->BoxMin, (V3Octree{0, 2, 3}));
  EXPECT_EQ(tree.Root()->Children[2]->BoxMax, (V3Octree{2, 2, 6}));
  EXPECT_EQ(tree.Root()->Children[7]->BoxMax, (V3Octree{1, 2, 3}));
  tree.CollectLeavesInSphere(tree.Root(), {1, 2, 3, 1}, 0.01f);
  EXPECT_EQ(tree.FoundLeaves().size(), 8u);  // the centre touches every child
}

TEST(Octree, SweepEdgeCases) {
  TAffineVectorList triangles;
  triangles.AppendThree({-1, -1, 0}, {1, -1, 0}, {0, 1, 0});  // faces +z
  TOctree tree;
  tree.Build({-1, -1, 0}, {1, 1, 0}, triangles, 2);
  TVector4f point{7, 7, 7, 7}, normal;
  EXPECT_FALSE(tree.SweepSphere({0, 0, 1, 1}, {0, 0, -1, 0}, 0, 1, &point, &normal));
  EXPECT_FALSE(tree.SweepSphere({0, 0, 1, 1}, {0, 0, 0, 0}, 1, 1, &point, &normal));
  EXPECT_EQ(point, (TVector4f{7, 7, 7, 7}));
  // Already touching: the touch point is the foot on the triangle.
  ASSERT_TRUE(tree.SweepSphere({0, 0, 0.5f, 1}, {0, 0, -1, 0}, 1, 0.75f, &point, &normal));
  EXPECT_EQ(point, (TVector4f{0, 0, 0, 1}));
  EXPECT_NEAR(normal.z, 0.75f, 1e-6f);
  // Moving the other way, from behind, is never reported.
  EXPECT_FALSE(tree.SweepSphere({0, 0, -0.5f, 1}, {0, 0, 1, 0}, 1, 0.75f));
  // Arriving from above within the move.
  ASSERT_TRUE(tree.SweepSphere({0, 0, 1.5f, 1}, {0, 0, -1, 0}, 1, 0.75f, &point, &normal));
  EXPECT_NEAR(point.z, 0, 1e-6f);
}

TEST(Octree, SweepsAgreeWithTheQueryOverEveryTriangle) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(-10, 10), offset(-1.5f, 1.5f), unit(-1, 1), size(0.1f, 2);
  TAffineVectorList triangles;
  for (int i = 0; i < 400; ++i) {
    const V3Octree c{coordinate(random), coordinate(random), coordinate(random)};
    triangles.AppendThree({c.x + offset(random), c.y + offset(random), c.z + offset(random)},
                          {c.x + offset(random), c.y + offset(random), c.z + offset(random)},
                          {c.x + offset(random), c.y + offset(random), c.z + offset(random)});
  }
  TAffineVector3f min, max;
  triangles.ComputeExtents(min, max);
  TOctree tree, flat;
  tree.Build(min, max, triangles, 3);
  flat.Build(min, max, triangles, 0);  // one leaf with every triangle: the plain search
  int hits = 0;
  for (int q = 0; q < 2000; ++q) {
    const TVector4f start{coordinate(random), coordinate(random), coordinate(random), 1};
    const TVector4f direction{unit(random), unit(random), unit(random), 0};
    const float velocity = size(random), radius = size(random) / 2;
    TVector4f treePoint, flatPoint;
    const bool treeHit = tree.SweepSphere(start, direction, velocity, radius, &treePoint);
    const bool flatHit = flat.SweepSphere(start, direction, velocity, radius, &flatPoint);
    ASSERT_EQ(treeHit, flatHit) << q;
    if (!treeHit) continue;
    ++hits;
    // Where the sphere already touches, the first touching triangle found answers; else the nearest.
    const float r2 = radius * radius;
    if (VectorDistanceSquaredXYZ(flatPoint, start) > r2 * 1.001f) {
      EXPECT_NEAR(VectorDistanceXYZ(treePoint, flatPoint), 0, 1e-4f) << q;
    }
  }
  EXPECT_GT(hits, 20);
}

}  // namespace
}  // namespace kv
