// The ellipsoid sweep on small, hand-made geometry.
#include "collision/ellipsoid_sweep.h"
#include "collision/lane_roots.h"
#include "core/math/vector_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace kv {
namespace {

// A square of half size `h` in the plane x = `x`, facing -x (towards a body at the origin) unless
// `facingAway`.
TECTriMesh WallAtX(float x, bool facingAway = false, bool solid = true, int id = 0, float h = 10) {
  TECTriMesh mesh;
  const TAffineVector3f a{x, -h, -h}, b{x, h, -h}, c{x, h, h}, d{x, -h, h};
  if (facingAway)
    mesh.Triangles = {{{a, b, c}}, {{a, c, d}}};
  else
    mesh.Triangles = {{{a, c, b}}, {{a, d, c}}};
  mesh.Info.Solid = solid;
  mesh.Info.ObjectID = id;
  return mesh;
}

// A floor in the plane y = `y`, facing up.
TECTriMesh FloorAtY(float y, int id = 1) {
  TECTriMesh mesh;
  const float h = 10;
  const TAffineVector3f a{-h, y, -h}, b{h, y, -h}, c{h, y, h}, d{-h, y, h};
  mesh.Triangles = {{{a, c, b}}, {{a, d, c}}};
  mesh.Info.ObjectID = id;
  return mesh;
}

TECMovePack Pack(TAffineVector3f displacement, TAffineVector3f worldDisplacement = {}) {
  TECMovePack pack;
  pack.Displacement = displacement;
  pack.WorldDisplacement = worldDisplacement;
  pack.UpdateRange();
  return pack;
}

bool IsFinite(const TAffineVector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST(EllipsoidSweep, MovesFreelyWithoutGeometry) {
  TECMovePack pack = Pack({1, 2, 3}, {0, -1, 0});
  pack.Position = {5, 5, 5};
  SweepAndSlide(pack);
  EXPECT_EQ(pack.ResultPosition, (TAffineVector3f{6, 6, 8}));
  EXPECT_TRUE(pack.Contacts.empty());
  EXPECT_FALSE(pack.MoveCollided);
  EXPECT_FALSE(pack.GravityCollided);
}

TEST(EllipsoidSweep, StopsAtTheContactDistanceFromAWall) {
  TECMovePack pack = Pack({2, 0, 0});
  pack.TriMeshes.push_back(WallAtX(1.5f));
  SweepAndSlide(pack);
  EXPECT_NEAR(pack.ResultPosition.x, 1.5f - 1 - VeryCloseDistance, 1e-4);
  EXPECT_NEAR(pack.ResultPosition.y, 0, 1e-5);
  EXPECT_TRUE(pack.MoveCollided);
  EXPECT_EQ(pack.LastNearestObject, 0);
  ASSERT_FALSE(pack.Contacts.empty());
  EXPECT_NEAR(pack.Contacts[0].Position.x, 1.5f, 1e-4);
  EXPECT_NEAR(pack.Contacts[0].SurfaceNormal.x, -1, 1e-6);
  EXPECT_NEAR(pack.Contacts[0].Distance, 0.5f, 1e-4);
}

TEST(EllipsoidSweep, SlidesAlongAWallKeepingTheParallelPartOfTheMove) {
  TECMovePack pack = Pack({2, 0, 1});
  pack.TriMeshes.push_back(WallAtX(1.5f));
  SweepAndSlide(pack);
  EXPECT_NEAR(pack.ResultPosition.x, 0.5f - VeryCloseDistance, 2e-3);
  EXPECT_NEAR(pack.ResultPosition.z, 1, 2e-3);
}

TEST(EllipsoidSweep, RadiiScaleTheGapToTheWall) {
  TECMovePack pack = Pack({3, 0, 0});
  pack.Radius = {2, 1, 1};
  pack.TriMeshes.push_back(WallAtX(3));
  SweepAndSlide(pack);
  EXPECT_NEAR(pack.ResultPosition.x, 3 - 2 - 2 * VeryCloseDistance, 1e-4);
}

TEST(EllipsoidSweep, PassesOneSidedGeometryFromBehind) {
  TECMovePack pack = Pack({2, 0, 0});
  pack.TriMeshes.push_back(WallAtX(1.5f, /*facingAway=*/true));
  SweepAndSlide(pack);
  EXPECT_EQ(pack.ResultPosition, (TAffineVector3f{2, 0, 0}));
  EXPECT_TRUE(pack.Contacts.empty());
}

TEST(EllipsoidSweep, NonSolidPartiesReportContactsWithoutStopping) {
  struct Case {
    const char* name;
    bool wallSolid, bodySolid;
  };
  for (const Case& c : {Case{"non-solid wall", false, true}, Case{"non-solid body", true, false}}) {
    SCOPED_TRACE(c.name);
    TECMovePack pack = Pack({2, 0, 0});
    pack.ObjectInfo.Solid = c.bodySolid;
    pack.TriMeshes.push_back(WallAtX(1.5f, false, c.wallSolid));
    SweepAndSlide(pack);
    EXPECT_EQ(pack.ResultPosition, (TAffineVector3f{2, 0, 0}));
    EXPECT_FALSE(pack.MoveCollided);
    EXPECT_FALSE(pack.Contacts.empty());
  }
}

TEST(EllipsoidSweep, GravityPassGivesTheGroundNormal) {
  TECMovePack pack = Pack({0, 0, 0}, {0, -2, 0});
  pack.TriMeshes.push_back(FloorAtY(-1.5f));
  SweepAndSlide(pack);
  EXPECT_TRUE(pack.GravityCollided);
  EXPECT_NEAR(pack.GroundNormal.y, 1, 1e-6);
  EXPECT_NEAR(pack.ResultPosition.y, -0.5f + VeryCloseDistance, 1e-4);

  TECMovePack sideways = Pack({1, 0, 0});
  sideways.TriMeshes.push_back(FloorAtY(-1.5f));
  SweepAndSlide(sideways);
  EXPECT_FALSE(sideways.GravityCollided);
  EXPECT_EQ(sideways.GroundNormal, (TAffineVector3f{0, 0, 0}));
}

TEST(EllipsoidSweep, RecursionLimitZeroStopsWhereTheSlideWouldStart) {
  TECMovePack pack = Pack({2, 0, 1});
  pack.RecursionLimit = 0;
  pack.TriMeshes.push_back(WallAtX(1.5f));
  SweepAndSlide(pack);
  EXPECT_NEAR(pack.ResultPosition.x, 2 * (0.5f * std::sqrt(5.0f) / 2 - VeryCloseDistance) / std::sqrt(5.0f), 1e-3);
  EXPECT_LT(pack.ResultPosition.z, 0.3f);  // the slide along the wall did not run
}

// A move whose first touch is a triangle's corner or edge rather than its face: the contact lies
// on that corner or edge, at the distance the unit sphere travels to reach it. The mesh carries its
// own bounds, as gathered boxes do.
TEST(EllipsoidSweep, FirstTouchOnACornerOrAnEdgeIsWhereTheSphereMeetsIt) {
  struct TCase {
    const char* Name;
    TECTriangle Triangle;
    bool Hits;
    TAffineVector3f Point;
    float Distance;
  };
  const TCase cases[] = {
      {"corner ahead, triangle in the plane of the move", {{{2, 0, 0}, {4, 0, 1}, {4, 0, -1}}}, true, {2, 0, 0}, 1},
      {"edge across the move, in its plane", {{{2, 0, -1}, {2, 0, 1}, {4, 0, 0}}}, true, {2, 0, 0}, 1},
      {"corner of a wall the sphere passes below", {{{2, 0.6f, 0}, {2, 3, 1}, {2, 3, -1}}}, true, {2, 0.6f, 0}, 1.2f},
      {"edge of a wall the sphere passes beside", {{{2, -3, 0.8f}, {2, 0, 4}, {2, 3, 0.8f}}}, true, {2, 0, 0.8f}, 1.4f},
      {"corner beside the path, out of reach", {{{2, 0, 2}, {4, 0, 3}, {4, 0, 1}}}, false, {}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TECMovePack pack = Pack({3, 0, 0});
    pack.RecursionLimit = 0;
    TECTriMesh mesh;
    mesh.Triangles = {c.Triangle};
    for (int i = 0; i < 3; ++i) {
      mesh.Low[i] = std::min({c.Triangle[0][i], c.Triangle[1][i], c.Triangle[2][i]});
      mesh.High[i] = std::max({c.Triangle[0][i], c.Triangle[1][i], c.Triangle[2][i]});
    }
    pack.TriMeshes.push_back(mesh);
    SweepAndSlide(pack);
    ASSERT_EQ(pack.Contacts.size(), c.Hits ? 1u : 0u);
    if (!c.Hits) {
      EXPECT_EQ(pack.ResultPosition, (TAffineVector3f{3, 0, 0}));
      continue;
    }
    const TECContact& contact = pack.Contacts[0];
    EXPECT_NEAR(contact.Position.x, c.Point.x, 1e-5);
    EXPECT_NEAR(contact.Position.y, c.Point.y, 1e-5);
    EXPECT_NEAR(contact.Position.z, c.Point.z, 1e-5);
    EXPECT_NEAR(contact.Distance, c.Distance, 1e-5);
    EXPECT_NEAR(pack.ResultPosition.x, c.Distance - VeryCloseDistance, 1e-4);
  }
}

// The distance from q to the triangle, worked out on its own: to the plane where q's foot lies
// inside, else to the nearest edge.
float DistanceToTriangle(const TAffineVector3f& q, const TECTriangle& t) {
  auto sub = [](const TAffineVector3f& a, const TAffineVector3f& b) { return VectorSubtractAffine(a, b); };
  auto dot = [](const TAffineVector3f& a, const TAffineVector3f& b) { return VectorDotProductAffine(a, b); };
  const TAffineVector3f n = VectorNormalizeAffine(VectorCrossProductAffine(sub(t[1], t[0]), sub(t[2], t[0])));
  const float height = dot(sub(q, t[0]), n);
  const TAffineVector3f foot = sub(q, VectorScaleAffine(n, height));
  bool inside = true;
  float nearest = INFINITY;
  for (int k = 0; k < 3; ++k) {
    const TAffineVector3f &a = t[size_t(k)], &b = t[size_t((k + 1) % 3)], e = sub(b, a);
    inside = inside && dot(VectorCrossProductAffine(e, sub(foot, a)), n) >= 0;
    const float f = std::clamp(dot(sub(q, a), e) / dot(e, e), 0.0f, 1.0f);
    nearest = std::min(nearest, VectorDistanceAffine(q, VectorAddAffine(a, VectorScaleAffine(e, f))));
  }
  return inside ? std::fabs(height) : nearest;
}

// Random triangles about random moves of the unit sphere, each told apart by walking the move in
// small steps: a triangle facing the move that the sphere comes within 0.98 of is hit, and one it
// keeps 1.02 away from (or that faces away) is not, however the sweep rules triangles out early.
TEST(EllipsoidSweep, EveryTriangleTheSphereReachesIsHitAndNoOther) {
  std::mt19937 random(11);
  auto pick = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
  auto point = [&](float reach) { return TAffineVector3f{pick(-reach, reach), pick(-reach, reach), pick(-reach, reach)}; };
  int hits = 0, misses = 0;
  for (int round = 0; round < 3000; ++round) {
    const TECTriangle tri = {point(3), point(3), point(3)};
    const TAffineVector3f normal =
        VectorCrossProductAffine(VectorSubtractAffine(tri[1], tri[0]), VectorSubtractAffine(tri[2], tri[0]));
    TECMovePack pack;
    pack.BasePoint = point(4);
    // Most moves head past an edge or a corner, within about the sphere's reach of it and outside
    // the triangle (where only its edges and corners can be met); others anywhere about it or
    // along an axis.
    const TAffineVector3f &a = tri[size_t(round % 3)], &b = tri[size_t((round + 1) % 3)];
    const TAffineVector3f out = VectorNormalizeAffine(VectorCrossProductAffine(VectorSubtractAffine(b, a), normal));
    const TAffineVector3f nearEdge = VectorAddAffine(VectorCombineAffine(a, VectorSubtractAffine(b, a), 1, pick(-0.3f, 1.3f)),
                                                     VectorAddAffine(VectorScaleAffine(out, pick(0, 1.5f)), point(0.3f)));
    const TAffineVector3f target = round % 4 == 1 ? point(3) : nearEdge;
    pack.Velocity = round % 4 == 0 ? TAffineVector3f{pick(-4, 4), 0, 0}
                                   : VectorScaleAffine(VectorSubtractAffine(target, pack.BasePoint), pick(0.8f, 1.5f));
    pack.Direction = VectorNormalizeAffine(pack.Velocity);
    if (VectorMagnitudeAffine(normal) < 0.1f || DistanceToTriangle(pack.BasePoint, tri) < 1.05f) continue;
    float closest = INFINITY;
    for (int step = 0; step <= 1000; ++step)  // steps of at most 0.015
      closest = std::min(closest, DistanceToTriangle(VectorCombineAffine(pack.BasePoint, pack.Velocity, 1, step / 1000.0f), tri));
    const bool facing = VectorDotProductAffine(normal, pack.Velocity) <= 0;
    if (facing && closest > 0.98f && closest < 1.02f) continue;  // too near the surface to tell
    TECContact contact;
    const bool hit = SweepTriangle(pack, tri[0], tri[1], tri[2], TECColliderInfo{}, contact);
    ASSERT_EQ(hit, facing && closest < 1) << "round " << round << ", closest " << closest;
    (hit ? hits : misses)++;
  }
  EXPECT_GT(hits, 300);
  EXPECT_GT(misses, 300);
}

// The sweep finds a triangle's six roots four lanes at a time: each lane must be the scalar root
// finder's answer to the bit, or moves would end differently from one build to the next.
TEST(EllipsoidSweep, LaneRootsAreTheScalarRootsToTheBit) {
  std::mt19937 random(7);
  auto pick = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
  int compared = 0;
  for (int round = 0; round < 4000; ++round) {
    TLanes a, b, c, d;
    for (int k = 0; k < 4; ++k) {
      a[k] = round % 5 == 0 && k < 2 ? 0.0f : pick(-4, 4);  // no x^2 term: taken as -0.01
      b[k] = k == 3 ? 0.0f : pick(-10, 10);
      c[k] = pick(-4, 4);
      d[k] = b[k] * b[k] - 4 * a[k] * c[k];
    }
    if (round % 7 == 0) {  // a double root at r: d is exactly 0
      const float r = 0.25f * static_cast<float>(round % 9);
      a[0] = 1, b[0] = -2 * r, c[0] = r * r, d[0] = 0;
    }
    const float limit = round % 3 == 0 ? 1.0f : pick(0, 50);
    const TLaneRoots roots(a, b, d);
    for (int k = 0; k < 4; ++k) {
      float scalar = -1, lane = -1;
      const bool scalarFound = SmallestPositiveRoot(a[k], b[k], c[k], limit, scalar);
      if (d[k] < 0) {
        EXPECT_FALSE(scalarFound);
        continue;
      }
      ASSERT_EQ(roots.FirstBelow(k, limit, lane), scalarFound) << "a " << a[k] << " b " << b[k] << " c " << c[k];
      EXPECT_EQ(std::memcmp(&lane, &scalar, sizeof lane), 0) << lane << " against " << scalar;
      compared += scalarFound;
    }
  }
  EXPECT_GT(compared, 1000);  // the cases reach roots, not only misses
}

TEST(EllipsoidSweep, BodyStartingInContactIsPushedOffTheSurface) {
  TECMovePack pack = Pack({0.5f, 0, 0.5f});
  pack.Position = {0.5f, 0, 0};  // surface touching the wall at x = 1.5
  pack.TriMeshes.push_back(WallAtX(1.5f));
  SweepAndSlide(pack);
  EXPECT_LE(pack.ResultPosition.x, 0.5f);
  EXPECT_NEAR(pack.ResultPosition.z, 0.5f, 1e-2);
  EXPECT_TRUE(IsFinite(pack.ResultPosition));
}

TEST(EllipsoidSweep, ZeroAreaTrianglesAndZeroMovesGiveNoNaN) {
  TECMovePack pack = Pack({2, 0, 0});
  TECTriMesh sliver;
  sliver.Triangles = {{{{1.5f, 0, 0}, {1.5f, 0, 0}, {1.5f, 1, 0}}}};
  pack.TriMeshes.push_back(sliver);
  SweepAndSlide(pack);
  EXPECT_EQ(pack.ResultPosition, (TAffineVector3f{2, 0, 0}));

  TECMovePack still = Pack({0, 0, 0});
  still.Position = {0.5f, 0, 0};
  still.TriMeshes.push_back(WallAtX(1.5f));
  still.Colliders.push_back({{0.5f, 0, 0}, {1, 1, 1}, {}});  // centred on the body itself
  SweepAndSlide(still);
  EXPECT_TRUE(IsFinite(still.ResultPosition));
  for (const TECContact& c : still.Contacts) EXPECT_TRUE(IsFinite(c.SurfaceNormal));
}

TEST(EllipsoidSweep, EllipsoidColliderStopsTheBodyAndReportsTheContact) {
  TECMovePack pack = Pack({3, 0, 0});
  TECCollider other{{3, 0, 0}, {1, 1, 1}, {}};
  other.Info.ObjectID = -1;
  pack.Colliders.push_back(other);
  SweepAndSlide(pack);
  ASSERT_FALSE(pack.Contacts.empty());
  EXPECT_EQ(pack.Contacts[0].Info.ObjectID, -1);
  EXPECT_NEAR(pack.Contacts[0].Position.x, 2, 1e-4);
  EXPECT_LT(pack.ResultPosition.x, 1.01f);  // never inside the other ellipsoid
  EXPECT_EQ(pack.LastNearestObject, -1);
}

// A move ending a gap short of an ellipsoid collider, along its largest radius or across it, meets
// the collider exactly when the gap is within the contact distance (0.005), whatever the radii.
TEST(EllipsoidSweep, EllipsoidColliderIsMetWhenTheMoveEndsWithinTheContactDistance) {
  const TAffineVector3f radii[] = {{1, 1, 1}, {0.2f, 0.2f, 0.2f}, {40, 3, 40}, {3, 40, 3}, {300, 300, 1}};
  const float gaps[] = {0, 0.004f, 0.006f, 0.0102f, 0.02f, 1};
  for (const TAffineVector3f& r : radii)
    for (const int axis : {0, 1})
      for (const float gap : gaps) {
        SCOPED_TRACE("radii " + std::to_string(r.x) + " " + std::to_string(r.y) + " axis " + std::to_string(axis) +
                     " gap " + std::to_string(gap));
        TAffineVector3f move{}, centre{};
        move[axis] = 0.5f;
        centre[axis] = 0.5f + 1 + r[axis] + gap;
        TECMovePack pack = Pack(move);
        pack.Colliders.push_back({centre, r, {}});
        SweepAndSlide(pack);
        EXPECT_EQ(!pack.Contacts.empty(), gap <= VeryCloseDistance);
      }
}

// A unit body touching a unit ellipsoid collider or starting inside it, stepped 40 times: it is
// never held, it never goes deeper than it started, and it keeps the part of each step that leaves
// or runs along the collider; pushed straight in, it backs out.
TEST(EllipsoidSweep, BodyTouchingOrInsideAnEllipsoidColliderMovesOnAndNeverDeeper) {
  struct Step {
    const char* name;
    TAffineVector3f move;
  };
  const Step steps[] = {{"away", {-0.05f, 0, 0}},       {"along", {0, 0, 0.05f}}, {"slanting away", {-0.035f, 0, 0.035f}},
                        {"slanting in", {0.035f, 0, 0.035f}}, {"in", {0.05f, 0, 0}}};
  for (const float depth : {0.0f, 0.01f, 0.05f, 0.2f}) {
    const TAffineVector3f centre{2 - depth, 0, 0};
    const auto gap = [&](const TAffineVector3f& p) { return VectorDistanceAffine(p, centre) - 2; };
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string(step.name) + " from " + std::to_string(depth) + " deep");
      TAffineVector3f at{0, 0, 0};
      for (int frame = 0; frame < 40; ++frame) {
        TECMovePack pack = Pack(step.move);
        pack.Position = at;
        pack.Colliders.push_back({centre, {1, 1, 1}, {}});
        SweepAndSlide(pack);
        ASSERT_GE(gap(pack.ResultPosition), -depth - 1e-4f) << "frame " << frame;
        at = pack.ResultPosition;
      }
      if (step.move.x < 0) {
        EXPECT_LT(at.x, 0.9f * 40 * step.move.x);
      }
      if (step.move.z > 0) {
        EXPECT_GT(at.z, 0.9f * 40 * step.move.z);
      }
      if (step.move.x > 0 && step.move.z == 0) {
        EXPECT_LT(at.x, 0);
      }
    }
  }
}

TEST(EllipsoidSweep, FreeFormLeavesAreTakenThroughTheirMatrixAndOrientation) {
  // Two triangles in the mesh's frame forming the plane x = 0 facing -x; the matrix moves it to x = 1.5.
  const std::vector<TAffineVector3f> vertices = {{0, -10, -10}, {0, 10, 10}, {0, 10, -10},
                                                 {0, -10, -10}, {0, -10, 10}, {0, 10, 10}};
  const std::vector<int> leaf = {0, 3, 99};  // an index past the vertex list is ignored
  for (const bool inverted : {false, true}) {
    SCOPED_TRACE(inverted ? "inverted" : "as stored");
    TECMovePack pack = Pack({2, 0, 0});
    TECFreeForm& form = pack.FreeForms.emplace_back();
    form.Leaves = {std::span<const int>(leaf)};
    form.Vertices = vertices;
    form.Inverted = inverted;
    form.AbsoluteMatrix = CreateTranslationMatrixAffine({1.5f, 0, 0});
    form.Info.ObjectID = 4;
    SweepAndSlide(pack);
    if (inverted) {
      EXPECT_EQ(pack.ResultPosition.x, 2);
    } else {
      EXPECT_NEAR(pack.ResultPosition.x, 0.5f - VeryCloseDistance, 1e-4);
      EXPECT_EQ(pack.LastNearestObject, 4);
    }
  }
}

}  // namespace
}  // namespace kv
