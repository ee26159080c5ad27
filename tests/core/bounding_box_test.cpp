// Axis-aligned bounding boxes: unions, growth, transforms, intersection and screen projection.
#include <gtest/gtest.h>

#include "core/math/bounding_box.h"
#include "core/math/matrix_geometry.h"

namespace kv {
namespace {

// Rows are basis vectors and m[3] is the translation row, left at zero. Tests that need a changed
// w edit m[3] afterwards.
TMatrix Scale(float x, float y, float z) {
  TMatrix m;
  m[0] = {x, 0, 0, 0};
  m[1] = {0, y, 0, 0};
  m[2] = {0, 0, z, 0};
  m[3] = {0, 0, 0, 1};
  return m;
}

TEST(BoundingBox, BuildAndGrow) {
  TAABB box{{0, 0, 0}, {1, 1, 1}};
  AABBUnionInPlace(box, {{-1, 0.5f, 0.5f}, {0.5f, 3, 0.5f}});
  EXPECT_EQ(box, (TAABB{{-1, 0, 0}, {1, 3, 1}}));
  AABBIncludePoint(box, {2, -4, 0.5f});
  EXPECT_EQ(box, (TAABB{{-1, -4, 0}, {2, 3, 1}}));
  // The old box is replaced, not grown, and the signs of the half extents are dropped: -1, 2, -3
  // gives the same box as 1, 2, 3.
  AABBFromHalfExtents(box, {-1, 2, -3});
  EXPECT_EQ(box, (TAABB{{-1, -2, -3}, {1, 2, 3}}));
  EXPECT_EQ(AABBFromSphere({1, 2, 3}, 2), (TAABB{{-1, 0, 1}, {3, 4, 5}}));
  AABBScaleInPlace(box, {2, 0.5f, -1});
  EXPECT_EQ(box, (TAABB{{-2, -1, 3}, {2, 1, -3}}));  // a negative factor swaps the sides
}

TEST(BoundingBox, IntersectionAndContainment) {
  TAABB a{{0, 0, 0}, {2, 2, 2}}, b{{1, -1, 1}, {3, 1, 5}};
  // The larger min and the smaller max win on each axis: x runs from max(0, 1) = 1 to min(2, 3) =
  // 2.
  EXPECT_EQ(IntersectAABBs(a, b), (TAABB{{1, 0, 1}, {2, 1, 2}}));
  // Disjoint boxes yield no separate flag; callers recognise the empty result by a min above its
  // max.
  TAABB empty = IntersectAABBs(a, {{5, 5, 5}, {6, 6, 6}});
  EXPECT_GT(empty.min.x, empty.max.x);
  const std::pair<TAffineVector3f, bool> points[] = {
      {{1, 1, 1}, true}, {{0, 0, 0}, true}, {{2, 1, 2}, true},  // faces and corners count
      {{2.001f, 1, 1}, false}, {{1, -0.001f, 1}, false}, {{1, 1, 3}, false}};
  for (auto [p, inside] : points) EXPECT_EQ(IsPointInAABB(p, a), inside) << p.x << " " << p.y << " " << p.z;
}

TEST(BoundingBox, TransformCornersRotatesAndTranslates) {
  TAABB box{{1, 2, 3}, {2, 4, 6}};
  TMatrix m = CreateTranslationMatrixAffine({10, 20, 30});
  TransformAABBCorners(box, m);
  EXPECT_EQ(box, (TAABB{{11, 22, 33}, {12, 24, 36}}));

  // A quarter turn about Z maps x to y and y to -x.
  TAABB turned{{1, 2, 3}, {2, 4, 6}};
  // The y range 2..4 becomes x -4..-2, and x 1..2 becomes y 1..2. The float angle only
  // approximates a quarter turn, hence the tolerance below.
  TransformAABBCorners(turned, CreateRotationMatrixZ(float(M_PI / 2)));
  const TAABB expected{{-4, 1, 3}, {-2, 2, 6}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(turned.min[i], expected.min[i], 1e-5) << i;
    EXPECT_NEAR(turned.max[i], expected.max[i], 1e-5) << i;
  }
  TAABB mirrored{{1, 2, 3}, {2, 4, 6}};
  // Unlike AABBScaleInPlace, this path keeps min below max under a negative factor: x 1..2 becomes
  // -2..-1.
  TransformAABBCorners(mirrored, Scale(-1, 1, 1));
  EXPECT_EQ(mirrored, (TAABB{{-2, 2, 3}, {-1, 4, 6}}));
}

TEST(BoundingBox, ProjectToScreenRect) {
  // Identity projection: clip space -1..1 maps to 0..width, 0..height.
  TScreenRect r = ProjectAABBToScreenRect({{-0.5f, -1, 0}, {0.5f, 0, 0.5f}}, Scale(1, 1, 1), 200, 100);
  // x -0.5 gives (-0.5 + 1) / 2 * 200 = 50, and y 0 gives (0 + 1) / 2 * 100 = 50.
  EXPECT_EQ(r, (TScreenRect{50, 0, 150, 50}));
  // The perspective divide: w = 2 halves every coordinate.
  TMatrix halve = Scale(1, 1, 1);
  // Each corner enters with w = 1, so this element alone sets the resulting w. x = -1 then lands
  // at -0.5, which is pixel 50.
  halve[3].w = 2;
  r = ProjectAABBToScreenRect({{-1, -1, 0}, {1, 1, 0}}, halve, 200, 100);
  EXPECT_EQ(r, (TScreenRect{50, 25, 150, 75}));

  TScreenRect rect{10, 10, 20, 20};
  RectIncludePoint(rect, 5, 30);
  EXPECT_EQ(rect, (TScreenRect{5, 10, 20, 30}));
}

}  // namespace
}  // namespace kv
