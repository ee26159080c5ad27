// Mesh utilities: strips to triangles, welding and compaction.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "mesh/mesh_utils.h"
#include "platform/exceptions.h"

namespace kv {
namespace {

// The points (x, 0, 0), owned by the test.
TAffineVectorList& Points(const std::vector<float>& xs) {
  static std::vector<std::unique_ptr<TAffineVectorList>> made;
  made.push_back(std::make_unique<TAffineVectorList>());
  for (float x : xs) made.back()->AppendXYZ(x, 0, 0);
  return *made.back();
}

std::vector<float> Xs(const TAffineVectorList& list) {
  std::vector<float> xs;
  for (int i = 0; i < list.Count(); ++i) xs.push_back(list[i].x);
  return xs;
}

std::vector<int> Values(const TIntegerList& list) { return {list.List(), list.List() + list.Count()}; }

TEST(MeshUtils, StripsKeepTheFirstTrianglesWinding) {
  TAffineVectorList triangles;
  StripToTriangles(Points({1, 2, 3, 4}), triangles);
  EXPECT_EQ(Xs(triangles), (std::vector<float>{1, 2, 3, 4, 3, 2}));
  StripToTriangles(Points({5, 6}), triangles);
  EXPECT_EQ(triangles.Count(), 6);
  TIntegerList indices;
  for (int i : {3, 2, 1, 0}) indices.AppendValue(i);
  TAffineVectorList indexed;
  IndexedStripToTriangles(Points({1, 2, 3, 4}), indices, indexed);
  EXPECT_EQ(Xs(indexed), (std::vector<float>{4, 3, 2, 1, 2, 3}));
}

TEST(MeshUtils, WeldingFindsTheFirstEqualVertex) {
  const TAffineVectorList& vertices = Points({1, 2, 1});
  EXPECT_EQ(Values(*BuildWeldedIndices(vertices, nullptr, nullptr)), (std::vector<int>{0, 1, 0}));
  TAffineVectorList& normals = Points({0, 0, 1});
  EXPECT_EQ(Values(*BuildWeldedIndices(vertices, &normals, nullptr)), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Values(*BuildWeldedIndices(vertices, nullptr, &normals)), (std::vector<int>{0, 1, 2}));
  normals.SetCount(2);
  EXPECT_THROW(BuildWeldedIndices(vertices, &normals, nullptr), EAssertionFailed);
  // Many vertices weld exactly: a grid of round values, -0 against +0, and NaN, which equals nothing.
  TAffineVectorList many;
  for (int i = 0; i < 5000; ++i) many.AppendXYZ(float(i % 1000), float(i % 1000) / 7, -float(i % 1000));
  auto welded = BuildWeldedIndices(many, nullptr, nullptr);
  for (int i = 0; i < 5000; ++i) ASSERT_EQ((*welded)[i], i % 1000) << i;
  TAffineVectorList odd;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float x : {0.0f, -0.0f, nan, nan, 0.0f}) odd.AppendXYZ(x, 1, 2);
  EXPECT_EQ(Values(*BuildWeldedIndices(odd, nullptr, nullptr)), (std::vector<int>{0, 0, 2, 3, 0}));
}

TEST(MeshUtils, CompactionDropsUnusedItems) {
  TAffineVectorList& items = Points({10, 20, 30});
  TIntegerList indices;
  for (int i : {2, 2, 0}) indices.AppendValue(i);
  CompactAndRemap(items, indices);
  EXPECT_EQ(Xs(items), (std::vector<float>{10, 30}));
  EXPECT_EQ(Values(indices), (std::vector<int>{1, 1, 0}));
  TAffineVectorList& kept = Points({10, 20, 30});
  TIntegerList same;
  for (int i : {2, 2, 0}) same.AppendValue(i);
  CompactReferencedItems(kept, same);
  EXPECT_EQ(Xs(kept), (std::vector<float>{10, 30}));
  EXPECT_EQ(Values(same), (std::vector<int>{2, 2, 0}));
  TAffineVectorList& three = Points({1, 2, 3});
  TIntegerList beyond;
  for (int i : {0, 1, 3}) beyond.AppendValue(i);
  EXPECT_THROW(CompactAndRemap(three, beyond), EAssertionFailed);
}

}  // namespace
}  // namespace kv
