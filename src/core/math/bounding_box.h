// Axis-aligned bounding boxes for culling, picking and screen projection.
#pragma once
#include "core/math/vector_types.h"

namespace kv {

// Axis-aligned box; valid when each minimum is not above its maximum.
struct TAABB {
  TAffineVector3f min, max;
  bool operator==(const TAABB&) const = default;
};

// Rectangle in window pixels: minimum x, minimum y, maximum x, maximum y.
struct TScreenRect {
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TScreenRect&) const = default;
};

// box := the smallest box holding both boxes.
void AABBUnionInPlace(TAABB& box, const TAABB& other);
// Grows the box to contain the point.
void AABBIncludePoint(TAABB& box, const TAffineVector3f& point);
// box := (-|v|, |v|) per axis.
void AABBFromHalfExtents(TAABB& box, const TAffineVector3f& v);
// The box around a sphere.
TAABB AABBFromSphere(const TAffineVector3f& centre, float radius);
// Minimum and maximum multiplied component-wise by v.
void AABBScaleInPlace(TAABB& box, const TAffineVector3f& v);
// box := the box around the eight corners of box transformed by m (translation included).
void TransformAABBCorners(TAABB& box, const TMatrix& m);
// Component-wise overlap; an empty intersection gives a box whose minimum exceeds its maximum.
TAABB IntersectAABBs(const TAABB& a, const TAABB& b);
// True when min <= point <= max on all three axes (faces included).
bool IsPointInAABB(const TAffineVector3f& point, const TAABB& box);
// The screen rectangle around the box's corners projected by a combined model-view-projection
// matrix into a width x height viewport. Only for boxes wholly in front of the camera: corners
// at or behind the eye plane divide by a w near or below 0.
TScreenRect ProjectAABBToScreenRect(const TAABB& box, const TMatrix& matrix, int width, int height);
// Grows the rectangle to contain the point.
void RectIncludePoint(TScreenRect& rect, float x, float y);

}  // namespace kv
