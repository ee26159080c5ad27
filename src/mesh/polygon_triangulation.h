// Polygons of model files into triangles. Readers keep a polygon's corners in file order; a convex
// polygon becomes the fan from its first corner, (0, k - 1, k) for k = 2 .. n - 1, as models have
// always been drawn; a concave one is split by ear clipping; one that has no proper triangles (all
// corners on a line, edges that cross) gives none, and its reader drops it.
#pragma once
#include <span>
#include <vector>

#include "core/math/vector_types.h"

namespace kv {

// How a polygon was split.
enum class TPolygonSplit { Fan, Ears, None };

// Splits polygons, keeping its working lists from one polygon to the next.
class TPolygonTriangulator {
public:
  // The triangles of the polygon through `points` (its corners in order, three or more): a Fan or
  // Ears leaves in Triangles() three corner numbers (0 .. n - 1) per triangle, n - 2 triangles wound
  // as the polygon; None leaves it empty. A convex polygon takes time linear in its corners; ear
  // clipping, only for concave ones, quadratic.
  TPolygonSplit Split(std::span<const TAffineVector3f> points);
  // The points of corners given as indexes into `positions`, then Split; None when an index lies
  // outside the list.
  TPolygonSplit SplitIndexed(std::span<const TAffineVector3f> positions, std::span<const int> corners);
  const std::vector<int>& Triangles() const { return triangles_; }

private:
  struct TPoint2 {
    double x, y;
  };
  bool Project(std::span<const TAffineVector3f> points);
  bool Convex() const;
  bool EdgesCross() const;
  bool ClipEars();
  void Fan(int n);

  std::vector<TAffineVector3f> gathered_;
  std::vector<TPoint2> plane_;  // the corners in the polygon's plane, turning left
  std::vector<int> previous_, next_;
  std::vector<int> triangles_;
};

// Whether the fan of the quad (a, b, c, d), the triangles (a, b, c) and (a, c, d), covers it: both
// face one way (then the quad has no crossing edges and the diagonal a-c lies inside it). Readers
// take the fan of most quads on this test alone.
bool QuadFanFits(const TAffineVector3f& a, const TAffineVector3f& b, const TAffineVector3f& c, const TAffineVector3f& d);

}  // namespace kv
