// Smoothed corner normals of LWO2 polygons: each corner's polygon normal averaged with those of
// the other polygons using the corner's point that lie within the polygon's smoothing angle.
#pragma once
#include <cstddef>
#include <span>

#include "core/math/vector_types.h"

namespace kv {

class TLWArena;

// The polygons: polygon p's points are Vertices[Starts[p] .. Starts[p + 1]), all below PointCount;
// Normals and Angles (the smoothing angle in radians, none when not above 0) hold one per polygon.
struct TLWPolygonSet {
  std::span<const int> Vertices, Starts;
  std::span<const TAffineVector3f> Normals;
  std::span<const float> Angles;
  size_t PointCount = 0;
  TLWArena* Arena = nullptr;  // where the working lists lie; nullptr for the heap
};

// Writes one normal per entry of Vertices into `corners`: the polygon's normal, plus, in polygon
// order, the normal of every other polygon using the corner's point whose dot product with it is
// at least the cosine of the polygon's angle (or lies beyond +-1 by rounding), made unit length.
// A polygon without an angle gives its corners its own normal as it is.
void SmoothCornerNormals(const TLWPolygonSet& polygons, std::span<TAffineVector3f> corners);

}  // namespace kv
