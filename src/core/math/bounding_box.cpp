// Axis-aligned bounding boxes.
#include "core/math/bounding_box.h"

#include <algorithm>
#include <cmath>

#include "core/math/matrix_geometry.h"

namespace kv {

// Builds, grows, overlaps, transforms and projects axis-aligned boxes, one axis at a time.
// Transforming and projecting both visit the eight corners and grow a result seeded from the first
// one. No function here checks that a box's minimum is below its maximum.
void AABBUnionInPlace(TAABB& box, const TAABB& other) {
  for (int i = 0; i < 3; ++i) {
    box.min[i] = std::min(box.min[i], other.min[i]);
    box.max[i] = std::max(box.max[i], other.max[i]);
  }
}

void AABBIncludePoint(TAABB& box, const TAffineVector3f& point) {
  for (int i = 0; i < 3; ++i) {
    // Two separate tests, not an else, so that a box starting inverted gets both bounds from its
    // first point.
    if (point[i] < box.min[i]) box.min[i] = point[i];
    if (point[i] > box.max[i]) box.max[i] = point[i];
  }
}

void AABBFromHalfExtents(TAABB& box, const TAffineVector3f& v) {
  // Signs are dropped: (-2, 3, 0) gives (-2, -3, 0) to (2, 3, 0).
  box.max = {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
  box.min = {-box.max.x, -box.max.y, -box.max.z};
}

TAABB AABBFromSphere(const TAffineVector3f& centre, float radius) {
  return {{centre.x - radius, centre.y - radius, centre.z - radius},
          {centre.x + radius, centre.y + radius, centre.z + radius}};
}

void AABBScaleInPlace(TAABB& box, const TAffineVector3f& v) {
  // The bounds are not reordered, so factors must not be negative if the box is to stay valid.
  for (int i = 0; i < 3; ++i) {
    box.min[i] *= v[i];
    box.max[i] *= v[i];
  }
}

namespace {
// Corner i takes x from the maximum when bit 0 is set, y for bit 1, z for bit 2.
TAffineVector3f Corner(const TAABB& box, int i) {
  // For i = 5, bits 0 and 2 are set: maximum x, minimum y, maximum z.
  return {(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
          (i & 4) ? box.max.z : box.min.z};
}
}  // namespace

void TransformAABBCorners(TAABB& box, const TMatrix& m) {
  // Seeding with a real corner keeps the origin out of the result. The box itself is replaced
  // last, since each corner is read from it.
  TAffineVector3f first = VectorTransformAffine(Corner(box, 0), m);
  TAABB result{first, first};
  for (int i = 1; i < 8; ++i) AABBIncludePoint(result, VectorTransformAffine(Corner(box, i), m));
  box = result;
}

TAABB IntersectAABBs(const TAABB& a, const TAABB& b) {
  TAABB r;
  for (int i = 0; i < 3; ++i) {
    // On one axis, 0..4 and 2..6 give 2..4, while 0..1 and 3..5 give the inverted 3..1.
    r.min[i] = std::max(a.min[i], b.min[i]);
    r.max[i] = std::min(a.max[i], b.max[i]);
  }
  return r;
}

bool IsPointInAABB(const TAffineVector3f& p, const TAABB& box) {
  for (int i = 0; i < 3; ++i)
    if (p[i] < box.min[i] || p[i] > box.max[i]) return false;
  return true;
}

TScreenRect ProjectAABBToScreenRect(const TAABB& box, const TMatrix& matrix, int width, int height) {
  TScreenRect rect;
  for (int i = 0; i < 8; ++i) {
    TAffineVector3f c = Corner(box, i);
    TVector4f v = VectorTransform(TVector4f{c.x, c.y, c.z, 1}, matrix);
    // Maps -1..1 to 0..width: 0.5 in a width of 800 gives 600. Nothing is clamped to the viewport.
    float x = width * (v.x / v.w + 1) / 2;
    float y = height * (v.y / v.w + 1) / 2;
    if (i == 0)
      rect = {x, y, x, y};
    else
      RectIncludePoint(rect, x, y);
  }
  return rect;
}

void RectIncludePoint(TScreenRect& rect, float x, float y) {
  // Top holds the smallest y, so the rectangle must already hold a point, as the projection's
  // first corner ensures.
  rect.Left = std::min(rect.Left, x);
  rect.Top = std::min(rect.Top, y);
  rect.Right = std::max(rect.Right, x);
  rect.Bottom = std::max(rect.Bottom, y);
}

}  // namespace kv
