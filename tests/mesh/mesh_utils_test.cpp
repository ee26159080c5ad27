// Mesh utilities: strips to triangles, welding and compaction.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "mesh/mesh_utils.h"
#include "platform/exceptions.h"

namespace kv {
namespace {

// The points (x, 0, 0), owned by the test.
TAffineVectorList& PointsMeshUtils(const std::vector<float>& xs) {
  // Static, so a returned reference stays valid after the call. Each list has its own allocation,
  // so growing the vector does not move lists that a test already refers to.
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

// Two pointers in the braces select the vector's range constructor, as pointers do not convert to
// int elements.
std::vector<int> ValuesMeshUtils(const TIntegerList& list) { return {list.List(), list.List() + list.Count()}; }

TEST(MeshUtils, StripsKeepTheFirstTrianglesWinding) {
  TAffineVectorList triangles;
  // The strip becomes (1, 2, 3) and (4, 3, 2): the second triangle is reversed, since plain (2, 3,
  // 4) would wind the other way.
  StripToTriangles(PointsMeshUtils({1, 2, 3, 4}), triangles);
  EXPECT_EQ(Xs(triangles), (std::vector<float>{1, 2, 3, 4, 3, 2}));
  // Two points make no triangle, and the six corners from the call before must survive, so the
  // output is not cleared.
  StripToTriangles(PointsMeshUtils({5, 6}), triangles);
  EXPECT_EQ(triangles.Count(), 6);
  TIntegerList indices;
  for (int i : {3, 2, 1, 0}) indices.AppendValue(i);
  TAffineVectorList indexed;
  // The indices are looked up first, giving the strip 4, 3, 2, 1, and then the same swap applies:
  // (4, 3, 2) and (1, 2, 3).
  IndexedStripToTriangles(PointsMeshUtils({1, 2, 3, 4}), indices, indexed);
  EXPECT_EQ(Xs(indexed), (std::vector<float>{4, 3, 2, 1, 2, 3}));
}

TEST(MeshUtils, WeldingFindsTheFirstEqualVertex) {
  const TAffineVectorList& vertices = PointsMeshUtils({1, 2, 1});
  EXPECT_EQ(ValuesMeshUtils(*BuildWeldedIndices(vertices, nullptr, nullptr)), (std::vector<int>{0, 1, 0}));
  // Corners 0 and 2 share a position but differ in this second list, so corner 2 keeps its own
  // index whether the list serves as normals or as texture coordinates.
  TAffineVectorList& normals = PointsMeshUtils({0, 0, 1});
  EXPECT_EQ(ValuesMeshUtils(*BuildWeldedIndices(vertices, &normals, nullptr)), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(ValuesMeshUtils(*BuildWeldedIndices(vertices, nullptr, &normals)), (std::vector<int>{0, 1, 2}));
  // Two normals against three vertices: an attribute list of another length is refused.
  normals.SetCount(2);
  EXPECT_THROW(BuildWeldedIndices(vertices, &normals, nullptr), EAssertionFailed);
  // Many vertices weld exactly: a grid of round values, -0 against +0, and NaN, which equals nothing.
  TAffineVectorList many;
  // The values repeat every 1000 items from the same arithmetic, so even the rounded sevenths
  // match exactly and item 2345 must weld to 345.
  for (int i = 0; i < 5000; ++i) many.AppendXYZ(float(i % 1000), float(i % 1000) / 7, -float(i % 1000));
  auto welded = BuildWeldedIndices(many, nullptr, nullptr);
  for (int i = 0; i < 5000; ++i) ASSERT_EQ((*welded)[i], i % 1000) << i;
  TAffineVectorList odd;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float x : {0.0f, -0.0f, nan, nan, 0.0f}) odd.AppendXYZ(x, 1, 2);
  EXPECT_EQ(ValuesMeshUtils(*BuildWeldedIndices(odd, nullptr, nullptr)), (std::vector<int>{0, 0, 2, 3, 0}));
}

// The first earlier vertex equal in every given list, found by comparing with all of them.
std::vector<int> PlainWeld(const TAffineVectorList& v, const TAffineVectorList* n, const TAffineVectorList* t) {
  std::vector<int> first;
  for (int i = 0; i < v.Count(); ++i) {
    // When nothing earlier matches, j stops at i itself, so an unmatched vertex gets its own index
    // without being compared with itself.
    int j = 0;
    while (j < i && !(v[j] == v[i] && (!n || (*n)[j] == (*n)[i]) && (!t || (*t)[j] == (*t)[i]))) ++j;
    first.push_back(j);
  }
  return first;
}

// Corners of a creased grid: each position recurs with several normals and texture coordinates,
// -0 stands for +0 here and there, and a few normals hold a NaN.
TEST(MeshUtils, WeldingMatchesAPlainSearchOnSharedPositions) {
  TAffineVectorList positions, normals, texCoords;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int i = 0; i < 1500; ++i) {
    // 97 is prime and does not divide 7919, so p runs through all 97 positions in scattered order
    // and each recurs 15 or 16 times.
    const int p = (i * 7919) % 97;
    positions.AppendXYZ(float(p % 10), float(p / 10) * 0.25f, p % 3 ? 0.0f : -0.0f);
    // Normals for k = 0 and 1 differ only in the sign of a zero, as do those for 2 and 3, so these
    // pairs must weld despite different bytes.
    const int k = (i * 31) % 5;
    normals.AppendXYZ(k == 4 && i % 50 == 0 ? nan : 0.0f, k % 2 ? -0.0f : 0.0f, float(k / 2));
    texCoords.AppendXYZ(float(i % 4 == 0), 0, 0);
  }
  // Covers all four combinations of lists given and left out. The cast gives both initialisers one
  // pointer type, which the loop needs to deduce its list.
  for (const TAffineVectorList* n : {(TAffineVectorList*)nullptr, &normals})
    for (const TAffineVectorList* t : {(TAffineVectorList*)nullptr, &texCoords})
      EXPECT_EQ(ValuesMeshUtils(*BuildWeldedIndices(positions, n, t)), PlainWeld(positions, n, t))
          << (n ? "normals " : "") << (t ? "texture coordinates" : "");
  // Compaction of the welded corners keeps the first of each in order, and the indices follow.
  auto welded = BuildWeldedIndices(positions, &normals, &texCoords);
  TAffineVectorList compacted;
  compacted.Assign(&normals);
  // Leaves `welded` as it is, which the loop below relies on to find the corners that are the
  // first of their kind.
  CompactReferencedItems(compacted, *welded);
  TAffineVectorList kept;
  for (int i = 0; i < welded->Count(); ++i)
    if ((*welded)[i] == i) kept.AppendXYZ(normals[i].x, normals[i].y, normals[i].z);
  ASSERT_EQ(compacted.Count(), kept.Count());
  // Bytes are compared, not values, so a -0 replaced by +0 would show.
  EXPECT_EQ(0, std::memcmp(compacted.List(), kept.List(), size_t(kept.Count()) * sizeof(TAffineVector3f)));
  TAffineVectorList remapped;
  remapped.Assign(&positions);
  // Rewrites `welded` to the compacted numbering, so it has to come after the uses of the old
  // indices. Equal positions come from the same p and hence have the same zero sign, which lets
  // the bytes be compared below.
  CompactAndRemap(remapped, *welded);
  for (int i = 0; i < positions.Count(); ++i)
    ASSERT_EQ(0, std::memcmp(&remapped[(*welded)[i]], &positions[i], sizeof(TAffineVector3f))) << i;
}

TEST(MeshUtils, CompactionDropsUnusedItems) {
  TAffineVectorList& items = PointsMeshUtils({10, 20, 30});
  TIntegerList indices;
  for (int i : {2, 2, 0}) indices.AppendValue(i);
  // Item 1 is not referenced and goes; item 2 moves to place 1, so 2, 2, 0 becomes 1, 1, 0. The
  // survivors keep their list order, not the order of use.
  CompactAndRemap(items, indices);
  EXPECT_EQ(Xs(items), (std::vector<float>{10, 30}));
  EXPECT_EQ(ValuesMeshUtils(indices), (std::vector<int>{1, 1, 0}));
  TAffineVectorList& kept = PointsMeshUtils({10, 20, 30});
  TIntegerList same;
  for (int i : {2, 2, 0}) same.AppendValue(i);
  CompactReferencedItems(kept, same);
  EXPECT_EQ(Xs(kept), (std::vector<float>{10, 30}));
  // Unlike CompactAndRemap, this call leaves the indices in the old numbering.
  EXPECT_EQ(ValuesMeshUtils(same), (std::vector<int>{2, 2, 0}));
  TAffineVectorList& three = PointsMeshUtils({1, 2, 3});
  TIntegerList beyond;
  // Index 3 is one past the end of three items; -1 below tries the other side. Both calls must
  // throw with the list still at three items.
  for (int i : {0, 1, 3}) beyond.AppendValue(i);
  EXPECT_THROW(CompactAndRemap(three, beyond), EAssertionFailed);
  beyond[2] = -1;
  EXPECT_THROW(CompactReferencedItems(three, beyond), EAssertionFailed);
  EXPECT_EQ(three.Count(), 3);
}

}  // namespace
}  // namespace kv
