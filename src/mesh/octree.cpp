// The triangle octree: build, leaf collection and the sphere sweep.
#include "mesh/octree.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "core/math/ray_casts.h"

namespace kv {

// ---- triangle against triangle (Möller)

namespace {

// Splits a box into a full tree of eighths, files each triangle of a soup under the leaves it
// touches, and sweeps spheres against the result. Build makes the nodes first and then uses the
// triangle-against-triangle test to sort triangles into leaves. SweepSphere gathers the leaves
// around the start and tests their triangles for the earliest contact. Both use foundLeaves_ as
// working storage, so a new collect overwrites the last result and queries on one tree must not
// overlap.
constexpr float kPlaneEpsilon = 1e-6f;

using V3 = TAffineVector3f;

// The two axes of the coordinate plane the coplanar test projects on, dropping the normal's
// dominant axis.
void ProjectionAxes(const V3& n, int& i0, int& i1) {
  // Dropping the largest component keeps the projected triangles from collapsing to a line: a
  // normal of (0, 0, 5) leaves x and y.
  const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  if (ax > ay && ax > az) i0 = 1, i1 = 2;  // drop x
  else if (ay >= ax && ay >= az) i0 = 0, i1 = 2;  // drop y
  else i0 = 0, i1 = 1;  // drop z
}

// Whether segment v0-v1 (projected, direction ax, ay) crosses segment u0-u1.
bool EdgeEdgeTest(float ax, float ay, const V3& v0, const V3& u0, const V3& u1, int i0, int i1) {
  const float bx = u0[i0] - u1[i0], by = u0[i1] - u1[i1];
  const float cx = v0[i0] - u0[i0], cy = v0[i1] - u0[i1];
  // With f as the determinant, d/f is the crossing's place along v0-v1 and e/f its place along
  // u0-u1; both must lie in 0..1. Comparing with f avoids the division, and a negative f turns the
  // comparisons round. For (0,0)-(2,0) against (1,-1)-(1,1), f is 4 and d and e are both 2, so
  // they cross at the middle. Parallel segments give f = 0 and count as not crossing.
  const float f = ay * bx - ax * by;
  const float d = by * cx - bx * cy;
  if ((f > 0 && d >= 0 && d <= f) || (f < 0 && d <= 0 && d >= f)) {
    const float e = ax * cy - ay * cx;
    if (f > 0) return e >= 0 && e <= f;
    return e <= 0 && e >= f;
  }
  return false;
}

bool EdgeAgainstTriangleEdges(const V3& v0, const V3& v1, const V3& u0, const V3& u1, const V3& u2, int i0, int i1) {
  const float ax = v1[i0] - v0[i0], ay = v1[i1] - v0[i1];
  return EdgeEdgeTest(ax, ay, v0, u0, u1, i0, i1) || EdgeEdgeTest(ax, ay, v0, u1, u2, i0, i1) ||
         EdgeEdgeTest(ax, ay, v0, u2, u0, i0, i1);
}

bool PointInTriangle2D(const V3& p, const V3& u0, const V3& u1, const V3& u2, int i0, int i1) {
  auto side = [&](const V3& a, const V3& b) {
    const float ea = b[i1] - a[i1], eb = -(b[i0] - a[i0]);
    const float c = -ea * a[i0] - eb * a[i1];
    return ea * p[i0] + eb * p[i1] + c;
  };
  const float d0 = side(u0, u1), d1 = side(u1, u2), d2 = side(u2, u0);
  // Equal signs mean the point is on the same side of all three edges, whichever way the triangle
  // winds; a point exactly on an edge does not count.
  return d0 * d1 > 0 && d0 * d2 > 0;
}

bool CoplanarTrianglesIntersect(const V3& n, const V3& v0, const V3& v1, const V3& v2, const V3& u0, const V3& u1,
                                const V3& u2) {
  int i0, i1;
  ProjectionAxes(n, i0, i1);
  // The edge tests find crossing outlines. The two point tests catch one triangle lying wholly
  // inside the other, where no edges cross and a single vertex settles it.
  return EdgeAgainstTriangleEdges(v0, v1, u0, u1, u2, i0, i1) || EdgeAgainstTriangleEdges(v1, v2, u0, u1, u2, i0, i1) ||
         EdgeAgainstTriangleEdges(v2, v0, u0, u1, u2, i0, i1) || PointInTriangle2D(v0, u0, u1, u2, i0, i1) ||
         PointInTriangle2D(u0, v0, v1, v2, i0, i1);
}

// The interval a triangle (projections p, plane distances d) spans on the intersection line;
// false when the triangle lies in the other's plane.
bool ComputeInterval(const float p[3], const float d[3], float& lo, float& hi) {
  auto isect = [&](int a, int b, int c) {
    // Finds where edge a-b meets the plane by the ratio of distances: projections 0 and 10 with
    // distances 1 and -3 give 0 + 10 * 1 / 4 = 2.5.
    lo = p[a] + (p[b] - p[a]) * d[a] / (d[a] - d[b]);
    hi = p[a] + (p[c] - p[a]) * d[a] / (d[a] - d[c]);
  };
  // The first argument has to be a vertex off the plane with neither other vertex on its side, so
  // no divisor is zero. Distances 2, 3, -1 pick vertex 2; distances 0, 0, 4 reach vertex 2 through
  // the last test.
  if (d[0] * d[1] > 0) isect(2, 0, 1);
  else if (d[0] * d[2] > 0) isect(1, 0, 2);
  else if (d[1] * d[2] > 0 || d[0] != 0) isect(0, 1, 2);
  else if (d[1] != 0) isect(1, 0, 2);
  else if (d[2] != 0) isect(2, 0, 1);
  else return false;
  if (lo > hi) std::swap(lo, hi);
  return true;
}

// Signed distances of a, b, c to the plane (n, point p), tiny ones rounded to 0.
void PlaneDistances(const V3& n, const V3& p, const V3& a, const V3& b, const V3& c, float d[3]) {
  // The normal is not of unit length, so these distances, and the epsilon they are compared with,
  // scale with the size of the triangle it came from.
  const float offset = -VectorDotProductAffine(n, p);
  const V3* points[3] = {&a, &b, &c};
  for (int k = 0; k < 3; ++k) {
    d[k] = VectorDotProductAffine(n, *points[k]) + offset;
    if (std::fabs(d[k]) < kPlaneEpsilon) d[k] = 0;
  }
}

// A distance rounded to 0 makes a product 0, so a triangle that only touches the plane is not
// rejected here.
bool AllOnOneSide(const float d[3]) { return d[0] * d[1] > 0 && d[0] * d[2] > 0; }

}  // namespace

bool TrianglesIntersect(const V3& v0, const V3& v1, const V3& v2, const V3& u0, const V3& u1, const V3& u2) {
  const V3 n1 = VectorCrossProductAffine(VectorSubtractAffine(v1, v0), VectorSubtractAffine(v2, v0));
  float du[3];
  PlaneDistances(n1, v0, u0, u1, u2, du);
  if (AllOnOneSide(du)) return false;
  const V3 n2 = VectorCrossProductAffine(VectorSubtractAffine(u1, u0), VectorSubtractAffine(u2, u0));
  float dv[3];
  PlaneDistances(n2, u0, v0, v1, v2, dv);
  if (AllOnOneSide(dv)) return false;
  // Both triangles cut this common line of their planes. Comparing along its largest component
  // keeps the order of points on the line without computing true positions; for (0, 3, -7) that is
  // z.
  const V3 line = VectorCrossProductAffine(n1, n2);
  int axis = 0;
  float largest = std::fabs(line.x);
  if (std::fabs(line.y) > largest) axis = 1, largest = std::fabs(line.y);
  if (std::fabs(line.z) > largest) axis = 2;
  const float vp[3] = {v0[axis], v1[axis], v2[axis]};
  const float up[3] = {u0[axis], u1[axis], u2[axis]};
  float vLo, vHi, uLo, uHi;
  if (!ComputeInterval(vp, dv, vLo, vHi)) return CoplanarTrianglesIntersect(n1, v0, v1, v2, u0, u1, u2);
  if (!ComputeInterval(up, du, uLo, uHi)) return CoplanarTrianglesIntersect(n1, v0, v1, v2, u0, u1, u2);
  // Closed intervals: 1..3 and 3..5 share an end and count as meeting.
  return !(vHi < uLo || uHi < vLo);
}

// ---- boxes

namespace {

// Child i's half on each axis (true = upper), in the order the tree numbers its children.
constexpr bool kChildUpper[8][3] = {
    {false, true, true}, {true, true, true}, {true, false, true}, {false, false, true},
    {false, true, false}, {true, true, false}, {true, false, false}, {false, false, false},
};

// The bounds are inclusive, so a vertex on a face shared by two boxes belongs to both.
bool PointInBox(const V3& p, const V3& min, const V3& max) {
  return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}

// Whether the triangle crosses one of the 12 triangles making up the box's surface.
bool TriangleCrossesBoxSurface(const V3& p1, const V3& p2, const V3& p3, const V3& min, const V3& max) {
  // Corner 5, binary 101, is (max.x, min.y, max.z).
  auto corner = [&](int i) { return V3{(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z}; };
  // The six faces as corner numbers (bit 0 = x, bit 1 = y, bit 2 = z), each split along a diagonal.
  static constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  for (const auto& f : kFaces) {
    const V3 a = corner(f[0]), b = corner(f[1]), c = corner(f[2]), d = corner(f[3]);
    // This catches a triangle that passes through the box with all its vertices outside. The
    // corners run round the face, so a-c is its diagonal.
    if (TrianglesIntersect(p1, p2, p3, a, b, c) || TrianglesIntersect(p1, p2, p3, a, c, d)) return true;
  }
  return false;
}

bool SphereTouchesBox(const TVector4f& center, float radius, const V3& min, const V3& max) {
  float sum = 0;
  for (int k = 0; k < 3; ++k) {
    // Adds the squared gap on each axis where the centre is outside: for a box of 0..1 and centre
    // (4, 5, 0.5) the sum is 9 + 16 = 25, so a radius of 5 just touches.
    if (center[k] < min[k]) sum += (center[k] - min[k]) * (center[k] - min[k]);
    else if (center[k] > max[k]) sum += (center[k] - max[k]) * (center[k] - max[k]);
  }
  return sum <= radius * radius;
}

}  // namespace

// ---- build

void TOctree::Build(const TAffineVector3f& boxMin, const TAffineVector3f& boxMax,
                    const TAffineVectorList& triangleVertices, int depth) {
  // This frees the current vertex list before the argument is read, so the argument must not be
  // this tree's own TriangleVertices.
  ReleaseTree();
  boxMin_ = boxMin;
  boxMax_ = boxMax;
  triangleVertices_ = std::make_unique<TAffineVectorList>();
  triangleVertices_->Assign(&triangleVertices);
  // A negative depth becomes 0, which leaves the root as the only leaf. Each level multiplies the
  // leaves by eight: depth 2 makes 1 + 8 + 64 = 73 nodes.
  depthLimit_ = std::max(depth, 0);
  nodes_.push_back(std::make_unique<TOctreeNode>());
  root_ = nodes_.back().get();
  root_->BoxMin = boxMin;
  root_->BoxMax = boxMax;
  Subdivide(*root_, 0);
  const TAffineVector3f* v = triangleVertices_->List();
  // Vertices left over after the last full triangle are ignored: with 7 vertices k takes 0 and 3.
  for (int k = 0; k + 2 < triangleVertices_->Count(); k += 3) {
    foundLeaves_.clear();
    // A triangle that does not touch the root box ends up in no leaf, so no query finds it.
    CollectLeavesOfTriangle(*root_, v[k], v[k + 1], v[k + 2]);
    for (TOctreeNode* leaf : foundLeaves_) leaf->TriangleStarts.push_back(k);
  }
  foundLeaves_.clear();
}

void TOctree::Subdivide(TOctreeNode& node, int level) {
  if (level >= depthLimit_) return;
  TAffineVector3f mid;
  // Halving before adding keeps the sum of two very large bounds from overflowing.
  for (int k = 0; k < 3; ++k) mid[k] = node.BoxMin[k] / 2 + node.BoxMax[k] / 2;
  for (int i = 0; i < 8; ++i) {
    // The vector may move its pointers as it grows, but the nodes stay put, so `node` and the
    // child pointers remain valid through the recursion.
    nodes_.push_back(std::make_unique<TOctreeNode>());
    TOctreeNode* child = nodes_.back().get();
    for (int k = 0; k < 3; ++k) {
      // In a box of 0..8 on each axis, child 0 spans x 0..4, y 4..8 and z 4..8.
      child->BoxMin[k] = kChildUpper[i][k] ? mid[k] : node.BoxMin[k];
      child->BoxMax[k] = kChildUpper[i][k] ? node.BoxMax[k] : mid[k];
    }
    node.Children[i] = child;
    Subdivide(*child, level + 1);
  }
}

void TOctree::CollectLeavesOfTriangle(TOctreeNode& node, const TAffineVector3f& p1, const TAffineVector3f& p2,
                                      const TAffineVector3f& p3) {
  const bool touches = PointInBox(p1, node.BoxMin, node.BoxMax) || PointInBox(p2, node.BoxMin, node.BoxMax) ||
                       PointInBox(p3, node.BoxMin, node.BoxMax) ||
                       TriangleCrossesBoxSurface(p1, p2, p3, node.BoxMin, node.BoxMax);
  if (!touches) return;
  // Subdivide gives a node eight children or none, so testing the first is enough.
  if (!node.Children[0]) {
    foundLeaves_.push_back(&node);
    return;
  }
  for (TOctreeNode* child : node.Children) CollectLeavesOfTriangle(*child, p1, p2, p3);
}

void TOctree::ReleaseTree() {
  nodes_.clear();
  root_ = nullptr;
  triangleVertices_.reset();
  foundLeaves_.clear();
}

// ---- queries

void TOctree::CollectLeavesInSphere(const TOctreeNode* start, const TVector4f& center, float radius) {
  // Cleared even when start is null, so the caller then sees an empty result and not the previous
  // one.
  foundLeaves_.clear();
  auto visit = [&](auto& self, const TOctreeNode* node) -> void {
    if (!SphereTouchesBox(center, radius, node->BoxMin, node->BoxMax)) return;
    if (!node->Children[0]) {
      foundLeaves_.push_back(const_cast<TOctreeNode*>(node));
      return;
    }
    for (const TOctreeNode* child : node->Children) self(self, child);
  };
  if (start) visit(visit, start);
}

namespace {

TVector4f Point(const V3& v) { return {v.x, v.y, v.z, 1}; }

// The point of segment a-b nearest to q.
TVector4f NearestOnSegment(const TVector4f& q, const V3& a, const V3& b) {
  const V3 ab = VectorSubtractAffine(b, a);
  const float length2 = VectorMagnitudeSquaredAffine(ab);
  // An edge of zero length takes t = 0, its first end, which avoids a division by zero.
  float t = length2 > 0 ? VectorDotProductAffine(VectorSubtractAffine(VectorToAffine(q), a), ab) / length2 : 0;
  t = std::clamp(t, 0.0f, 1.0f);
  return Point(VectorCombineAffine(a, ab, 1, t));
}

// q in the triangle when the angles it sees the three edges under add up to a full turn.
bool PointInTriangleByAngles(const TVector4f& q, const V3& p1, const V3& p2, const V3& p3) {
  const V3 qa = VectorToAffine(q);
  const V3 d1 = VectorNormalizeAffine(VectorSubtractAffine(p1, qa));
  const V3 d2 = VectorNormalizeAffine(VectorSubtractAffine(p2, qa));
  const V3 d3 = VectorNormalizeAffine(VectorSubtractAffine(p3, qa));
  // Rounding can push the dot product of two unit vectors just past 1, where acos would return
  // NaN.
  auto angle = [](const V3& a, const V3& b) { return std::acos(std::clamp(VectorDotProductAffine(a, b), -1.0f, 1.0f)); };
  // From the centre of an equilateral triangle the angles are 3 * 120 degrees, a full turn; from a
  // point outside in the same plane they add up to less. The caller passes points in the
  // triangle's plane.
  const float total = angle(d1, d2) + angle(d2, d3) + angle(d3, d1);
  return std::fabs(total - 2 * std::numbers::pi_v<float>) <= 0.005f;
}

// The point nearest to q on the triangle's edges; ties go to the earlier edge, but p3-p1 wins only
// when strictly nearer.
TVector4f NearestOnEdges(const TVector4f& q, const V3& p1, const V3& p2, const V3& p3) {
  TVector4f best = NearestOnSegment(q, p1, p2);
  float bestD = VectorDistanceSquaredXYZ(q, best);
  const TVector4f e2 = NearestOnSegment(q, p2, p3);
  if (float d = VectorDistanceSquaredXYZ(q, e2); d < bestD) best = e2, bestD = d;
  const TVector4f e3 = NearestOnSegment(q, p3, p1);
  if (VectorDistanceSquaredXYZ(q, e3) < bestD) best = e3;
  return best;
}

}  // namespace

bool TOctree::SweepSphere(const TVector4f& rayStart, const TVector4f& rayVector, float velocity, float radius,
                          TVector4f* intersectPoint, TVector4f* intersectNormal) {
  const float rayLength2 = VectorMagnitudeSquaredXYZ(rayVector);
  // Written as a negation so that a NaN length is refused as well.
  if (velocity == 0 || !(rayLength2 > 0)) return false;
  // The search sphere covers the whole reach in any direction, with the same 0.05 of slack as the
  // distance limit below.
  CollectLeavesInSphere(root_, rayStart, velocity + radius + 0.05f);
  if (foundLeaves_.empty()) return false;
  const TVector4f direction{rayVector.x, rayVector.y, rayVector.z, 0};
  const TVector4f back = VectorScale(direction, -velocity / std::sqrt(rayLength2));
  const TVector4f backUnit = VectorNormalize(back);
  const float r2 = radius * radius;
  const float reach2 = (velocity + 0.05f) * (velocity + 0.05f);
  float best = std::numeric_limits<float>::infinity();
  bool result = false;
  const TAffineVector3f* v = triangleVertices_->List();
  for (const TOctreeNode* leaf : foundLeaves_) {
    // A triangle stored in several leaves is tested again for each; that costs time but gives the
    // same distance, so the best contact does not change.
    for (int k : leaf->TriangleStarts) {
      const V3 &p1 = v[k], &p2 = v[k + 1], &p3 = v[k + 2];
      V3 unitNormal = VectorNormalizeAffine(
          VectorCrossProductAffine(VectorSubtractAffine(p2, p1), VectorSubtractAffine(p3, p1)));
      if (VectorDotProduct(VectorMakeFromAffine(unitNormal), direction) > 0) continue;  // moving away from its front
      const TVector4f n = VectorMakeFromAffine(VectorScaleAffine(unitNormal, radius), 0);
      TVector4f q;
      if (!RayCastPlane(rayStart, VectorOpposite(n), Point(p1), n, q)) continue;
      float d = VectorDistanceSquaredXYZ(rayStart, q);
      TVector4f hit, normal = n;
      bool touched = false;
      // The centre is farther than the radius from the plane, so the sphere still has to travel
      // before it can touch the face.
      if (d > r2) {
        const TVector4f c = VectorSubtract(rayStart, n);  // the sphere's point nearest the plane
        TVector4f onPlane;
        // Moves q from below the centre to where the sphere's leading point meets the plane; the
        // edge search further down starts from it if the face is missed.
        if (RayCastPlane(c, direction, Point(p1), n, onPlane)) q = onPlane;
        TVector4f faceNormal;
        if (RayCastTriangle(c, direction, p1, p2, p3, &hit, &faceNormal)) {
          d = VectorDistanceSquaredXYZ(c, hit);
          normal = faceNormal;
          touched = true;
        }
      }
      if (!touched) {
        // The face was not hit directly, so the candidate contact is q itself or the edge point
        // nearest to it.
        hit = PointInTriangleByAngles(q, p1, p2, p3) ? q : NearestOnEdges(q, p1, p2, p3);
        if (VectorDistanceSquaredXYZ(hit, rayStart) > r2) {
          TVector4f i1, i2;
          // Looks back from the contact point against the motion: the gap to the sphere's surface
          // is how far the sphere has to move. With radius 1 at the origin moving along +x and a
          // point at (5, 0, 0), the gap is 4. No hit means the sphere passes the point by.
          if (RayCastSphere(hit, backUnit, rayStart, radius, i1, i2) == 0) continue;
          d = VectorDistanceSquaredXYZ(hit, i1);
        } else {
          // The point is already within the sphere, so contact happens without any movement.
          d = 0;
        }
      }
      // Both sides are squares; a velocity of 2 accepts contacts up to 2.05 away.
      if (d > reach2) continue;
      result = true;
      if (d < best) {
        best = d;
        if (intersectPoint) *intersectPoint = {hit.x, hit.y, hit.z, 1};
        if (intersectNormal) *intersectNormal = {normal.x, normal.y, normal.z, 0};
        // No contact can be nearer than 0, so the remaining triangles need no test.
        if (d == 0) return true;
      }
    }
  }
  return result;
}

}  // namespace kv
