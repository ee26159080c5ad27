// Convex polygons by their fan, concave ones by ear clipping in the polygon's plane.
#include "mesh/polygon_triangulation.h"

#include <algorithm>
#include <cmath>

namespace kv {

namespace {

// Twice the area of a polygon below this part of its extent squared counts as none: all its
// corners lie on a line, up to the rounding of their coordinates.
constexpr double kFlatArea = 1e-7;

}  // namespace

bool QuadFanFits(const TAffineVector3f& a, const TAffineVector3f& b, const TAffineVector3f& c, const TAffineVector3f& d) {
  const float abx = b.x - a.x, aby = b.y - a.y, abz = b.z - a.z;
  const float acx = c.x - a.x, acy = c.y - a.y, acz = c.z - a.z;
  const float adx = d.x - a.x, ady = d.y - a.y, adz = d.z - a.z;
  const float n1x = aby * acz - abz * acy, n1y = abz * acx - abx * acz, n1z = abx * acy - aby * acx;
  const float n2x = acy * adz - acz * ady, n2y = acz * adx - acx * adz, n2z = acx * ady - acy * adx;
  return n1x * n2x + n1y * n2y + n1z * n2z > 0;
}

TPolygonSplit TPolygonTriangulator::SplitIndexed(std::span<const TAffineVector3f> positions, std::span<const int> corners) {
  gathered_.clear();
  for (int index : corners) {
    if (index < 0 || size_t(index) >= positions.size()) {
      triangles_.clear();
      return TPolygonSplit::None;
    }
    gathered_.push_back(positions[size_t(index)]);
  }
  return Split(gathered_);
}

TPolygonSplit TPolygonTriangulator::Split(std::span<const TAffineVector3f> points) {
  triangles_.clear();
  const int n = int(points.size());
  if (n < 3) return TPolygonSplit::None;
  if (n == 3 || (n == 4 && QuadFanFits(points[0], points[1], points[2], points[3]))) {
    Fan(n);
    return TPolygonSplit::Fan;
  }
  if (!Project(points)) return TPolygonSplit::None;
  if (Convex()) {
    Fan(n);
    return TPolygonSplit::Fan;
  }
  if (EdgesCross() || !ClipEars()) {
    triangles_.clear();
    return TPolygonSplit::None;
  }
  return TPolygonSplit::Ears;
}

void TPolygonTriangulator::Fan(int n) {
  triangles_.resize(3 * size_t(n - 2));
  int* out = triangles_.data();
  for (int k = 2; k < n; ++k, out += 3) out[0] = 0, out[1] = k - 1, out[2] = k;
}

// The corners into the plane across the largest component of the polygon's normal (Newell's sum,
// which any simple polygon, planar or nearly so, gives facing its front), turned so that the
// polygon runs counter-clockwise there; false when the polygon has no area.
bool TPolygonTriangulator::Project(std::span<const TAffineVector3f> points) {
  const size_t n = points.size();
  double normal[3] = {0, 0, 0}, low[3], high[3];
  for (int axis = 0; axis < 3; ++axis) low[axis] = high[axis] = points[0][axis];
  for (size_t i = 0; i < n; ++i) {
    const TAffineVector3f &p = points[i], &q = points[(i + 1) % n];
    normal[0] += (double(p.y) - q.y) * (double(p.z) + q.z);
    normal[1] += (double(p.z) - q.z) * (double(p.x) + q.x);
    normal[2] += (double(p.x) - q.x) * (double(p.y) + q.y);
    for (int axis = 0; axis < 3; ++axis) low[axis] = std::min(low[axis], double(p[axis])), high[axis] = std::max(high[axis], double(p[axis]));
  }
  const double extent = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
  const double area = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
  if (!(area > kFlatArea * extent * extent)) return false;  // also NaN
  const int across = std::abs(normal[0]) >= std::max(std::abs(normal[1]), std::abs(normal[2])) ? 0
                     : std::abs(normal[1]) >= std::abs(normal[2])                              ? 1
                                                                                               : 2;
  const int u = (across + 1) % 3, v = (across + 2) % 3;
  const double turn = normal[across] > 0 ? 1 : -1;
  plane_.resize(n);
  for (size_t i = 0; i < n; ++i) plane_[i] = {double(points[i][u]), turn * double(points[i][v])};
  return true;
}

namespace {

// Twice the signed area of (a, b, c): above 0 when they turn left.
double Turn(double ax, double ay, double bx, double by, double cx, double cy) {
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

}  // namespace

// Every corner turns left or goes straight on, and the edges go round once: their directions'
// x and y components each change sign at most twice (a star's go round twice).
bool TPolygonTriangulator::Convex() const {
  const size_t n = plane_.size();
  auto edge = [&](size_t i) { return TPoint2{plane_[(i + 1) % n].x - plane_[i].x, plane_[(i + 1) % n].y - plane_[i].y}; };
  // Each component's sign is compared with the last non-zero one before it, round the polygon.
  double lastDx = 0, lastDy = 0;
  for (size_t i = 0; i < n; ++i) {
    const TPoint2 d = edge(i);
    if (d.x != 0) lastDx = d.x;
    if (d.y != 0) lastDy = d.y;
  }
  int xChanges = 0, yChanges = 0;
  for (size_t i = 0; i < n; ++i) {
    const TPoint2 &a = plane_[i], &b = plane_[(i + 1) % n], &c = plane_[(i + 2) % n];
    if (Turn(a.x, a.y, b.x, b.y, c.x, c.y) < 0) return false;
    const TPoint2 d = edge(i);
    if (d.x != 0) {
      xChanges += (d.x > 0) != (lastDx > 0);
      lastDx = d.x;
    }
    if (d.y != 0) {
      yChanges += (d.y > 0) != (lastDy > 0);
      lastDy = d.y;
    }
  }
  return xChanges <= 2 && yChanges <= 2;
}

// Whether two edges that share no corner cross each other (touching does not count).
bool TPolygonTriangulator::EdgesCross() const {
  const size_t n = plane_.size();
  for (size_t i = 0; i < n; ++i) {
    const TPoint2 &a = plane_[i], &b = plane_[(i + 1) % n];
    for (size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;  // neighbours across the start
      const TPoint2 &c = plane_[j], &d = plane_[(j + 1) % n];
      const double c1 = Turn(a.x, a.y, b.x, b.y, c.x, c.y), c2 = Turn(a.x, a.y, b.x, b.y, d.x, d.y);
      const double c3 = Turn(c.x, c.y, d.x, d.y, a.x, a.y), c4 = Turn(c.x, c.y, d.x, d.y, b.x, b.y);
      if (((c1 > 0 && c2 < 0) || (c1 < 0 && c2 > 0)) && ((c3 > 0 && c4 < 0) || (c3 < 0 && c4 > 0))) return true;
    }
  }
  return false;
}

// Cuts off, corner after corner, a corner that turns left and whose triangle holds no other corner
// (none of the corners in it coincides with one of its own: a hole's bridge visits a point twice);
// where none is left, a corner that goes straight on, as a triangle without area. False when
// neither is found.
bool TPolygonTriangulator::ClipEars() {
  const int n = int(plane_.size());
  previous_.resize(size_t(n));
  next_.resize(size_t(n));
  for (int i = 0; i < n; ++i) previous_[size_t(i)] = (i + n - 1) % n, next_[size_t(i)] = (i + 1) % n;
  auto turn = [&](int a, int b, int c) {
    const TPoint2 &p = plane_[size_t(a)], &q = plane_[size_t(b)], &r = plane_[size_t(c)];
    return Turn(p.x, p.y, q.x, q.y, r.x, r.y);
  };
  auto same = [&](int a, int b) { return plane_[size_t(a)].x == plane_[size_t(b)].x && plane_[size_t(a)].y == plane_[size_t(b)].y; };
  auto isEar = [&](int a, int b, int c) {
    if (!(turn(a, b, c) > 0)) return false;
    for (int j = next_[size_t(c)]; j != a; j = next_[size_t(j)]) {
      if (turn(previous_[size_t(j)], j, next_[size_t(j)]) > 0) continue;  // only a corner turning right or none can lie in an ear
      if (same(j, a) || same(j, b) || same(j, c)) continue;
      if (turn(a, b, j) >= 0 && turn(b, c, j) >= 0 && turn(c, a, j) >= 0) return false;
    }
    return true;
  };
  auto cut = [&](int b) {
    const int a = previous_[size_t(b)], c = next_[size_t(b)];
    triangles_.insert(triangles_.end(), {a, b, c});
    next_[size_t(a)] = c;
    previous_[size_t(c)] = a;
    return a;
  };
  int corner = 0;
  for (int left = n, tried = 0; left > 3;) {
    if (isEar(previous_[size_t(corner)], corner, next_[size_t(corner)])) {
      corner = cut(corner);
      --left, tried = 0;
      continue;
    }
    corner = next_[size_t(corner)];
    if (++tried < left) continue;
    int straight = corner;
    while (turn(previous_[size_t(straight)], straight, next_[size_t(straight)]) != 0)
      if ((straight = next_[size_t(straight)]) == corner) return false;
    corner = cut(straight);
    --left, tried = 0;
  }
  triangles_.insert(triangles_.end(), {previous_[size_t(corner)], corner, next_[size_t(corner)]});
  return true;
}

}  // namespace kv
