// Planes, ray casts against planes, triangles and spheres, and frustum culling.
#include <gtest/gtest.h>

#include "core/math/frustum.h"
#include "core/math/ray_casts.h"

namespace kv {
namespace {

void ExpectNear(const TVector4f& a, const TVector4f& b, float tolerance = 1e-5f) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "component " << i;
}

TEST(Planes, NormalFromPointsNormalizeAndEvaluate) {
  const TAffineVector3f n = PlaneNormalFromPointsAffine({0, 0, 0}, {2, 0, 0}, {0, 3, 0});
  EXPECT_EQ(n, ZVector);
  EXPECT_EQ(PlaneNormalFromPoints({0, 0, 0, 1}, {0, 3, 0, 1}, {2, 0, 0, 1}), VectorOppositeAffine(ZVector));
  TVector4f plane{0, 0, 2, -4};  // z = 2
  PlaneNormalizeInPlace(plane);
  EXPECT_EQ(plane, VectorMake(0, 0, 1, -2));
  EXPECT_FLOAT_EQ(PlaneEvaluateAtPoint(plane, {5, 5, 7, 1}), 5);
  EXPECT_FLOAT_EQ(PlaneEvaluateAtAffinePoint(plane, {5, 5, -1}), -3);
}

TEST(RayCasts, Plane) {
  const TVector4f planePoint{0, 0, 5, 1}, normal{0, 0, 1, 0};
  TVector4f hit;
  ASSERT_TRUE(RayCastPlane({1, 2, 0, 1}, {0, 0, 2, 0}, planePoint, normal, hit));
  ExpectNear(hit, {1, 2, 5, 1});
  EXPECT_FALSE(RayCastPlane({1, 2, 0, 1}, {0, 0, -1, 0}, planePoint, normal, hit));  // behind
  EXPECT_FALSE(RayCastPlane({1, 2, 0, 1}, {1, 0, 0, 0}, planePoint, normal, hit));   // parallel
  EXPECT_FALSE(RayCastPlane({1, 2, 5, 1}, {0, 0, 1, 0}, planePoint, normal, hit));   // starts on it
}

TEST(RayCasts, TriangleCases) {
  const TAffineVector3f p1{0, 0, 0}, p2{4, 0, 0}, p3{0, 4, 0};
  struct Case { TVector4f start, vector; bool hit; TVector4f point; };
  const Case cases[] = {
      {{1, 1, 5, 1}, {0, 0, -1, 0}, true, {1, 1, 0, 1}},    // straight down onto the face
      {{1, 1, -5, 1}, {0, 0, 1, 0}, true, {1, 1, 0, 1}},    // from the back side
      {{3, 3, 5, 1}, {0, 0, -1, 0}, false, {}},             // past the hypotenuse (u + v > 1)
      {{-1, 1, 5, 1}, {0, 0, -1, 0}, false, {}},            // u < 0
      {{1, -1, 5, 1}, {0, 0, -1, 0}, false, {}},            // v < 0
      {{1, 1, 5, 1}, {0, 0, 1, 0}, false, {}},              // pointing away
      {{1, 1, 5, 1}, {1, 0, 0, 0}, false, {}},              // parallel to the plane
      {{0, 0, 2, 1}, {1, 1, -1, 0}, true, {2, 2, 0, 1}},    // slanted, onto the hypotenuse
  };
  for (const Case& c : cases) {
    TVector4f point, normal;
    ASSERT_EQ(RayCastTriangle(c.start, c.vector, p1, p2, p3, &point, &normal), c.hit)
        << c.start.x << "," << c.start.y << "," << c.start.z;
    if (!c.hit) continue;
    ExpectNear(point, c.point);
    EXPECT_EQ(normal, VectorMake(0, 0, 16, 0));  // (p2 - p1) x (p3 - p1), not normalised
  }
  EXPECT_TRUE(RayCastTriangle({1, 1, 5, 1}, {0, 0, -1, 0}, p1, p2, p3));  // outputs are optional
}

TEST(RayCasts, SphereCases) {
  const TVector4f center{0, 0, 10, 1};
  const float radius = 2;
  struct Case { TVector4f start, vector; int count; float i1z, i2z; };
  const Case cases[] = {
      {{0, 0, 0, 1}, {0, 0, 1, 0}, 2, 8, 12},     // through the middle: entry and exit
      {{0, 0, 10, 1}, {0, 0, 1, 0}, 1, 12, 0},    // from inside: the exit only
      {{0, 0, 0, 1}, {0, 0, -1, 0}, 0, 0, 0},     // pointing away from a sphere ahead
      {{0, 0, 20, 1}, {0, 0, 1, 0}, 0, 0, 0},     // sphere wholly behind
      {{0, 3, 0, 1}, {0, 0, 1, 0}, 0, 0, 0},      // passes beside it
      {{0, 2, 0, 1}, {0, 0, 1, 0}, 1, 10, 0},     // grazes it: the tangent point
      {{0, 2, 20, 1}, {0, 0, 1, 0}, 0, 0, 0},     // tangent point behind the start
  };
  for (const Case& c : cases) {
    TVector4f i1{-1, -1, -1, -1}, i2{-1, -1, -1, -1};
    ASSERT_EQ(RayCastSphere(c.start, c.vector, center, radius, i1, i2), c.count)
        << c.start.y << "," << c.start.z << " dir " << c.vector.z;
    if (c.count >= 1) {
      EXPECT_NEAR(i1.z, c.i1z, 1e-5);
    }
    if (c.count == 2) {
      EXPECT_NEAR(i2.z, c.i2z, 1e-5);
    }
  }
}

// Row-vector perspective projection looking down -Z (the transpose of the usual column form).
TMatrix Perspective(float fovY, float aspect, float zNear, float zFar) {
  const float f = 1.0f / std::tan(fovY / 2);
  TMatrix m = EmptyHmgMatrix;
  m[0].x = f / aspect;
  m[1].y = f;
  m[2].z = (zFar + zNear) / (zNear - zFar);
  m[2].w = -1;
  m[3].z = 2 * zFar * zNear / (zNear - zFar);
  return m;
}

TEST(Frustum, PlanesOfAPerspectiveAndCulling) {
  const TFrustum frustum = ExtractFrustumPlanes(Perspective(cPIdiv2, 1, 1, 100));
  ExpectNear(frustum.pNear, {0, 0, -1, -1});
  ExpectNear(frustum.pFar, {0, 0, 1, 100}, 1e-3f);
  ExpectNear(frustum.pLeft, {0.70710678f, 0, -0.70710678f, 0});
  ExpectNear(frustum.pTop, {0, -0.70710678f, -0.70710678f, 0});
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(VectorMagnitudeXYZ(frustum.Plane(i)), 1, 1e-6) << i;

  struct Case { TAffineVector3f center; float radius; bool outside; };
  const Case cases[] = {
      {{0, 0, -10}, 1, false},   // straight ahead
      {{0, 0, 10}, 1, true},     // behind the camera
      {{0, 0, -200}, 1, true},   // beyond the far plane
      {{0, 0, -100.5f}, 1, false},  // straddles the far plane
      {{30, 0, -10}, 1, true},   // off to the right
      {{11, 0, -10}, 1, false},  // crosses the right plane
      {{0, -30, -10}, 1, true},  // below
      {{0, 0, -0.5f}, 1, false},  // around the eye, reaching past the near plane
      {{0, 0, 0.5f}, 1, true},    // just behind the eye, short of the near plane
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SphereOutsideFrustumAffine(c.center, c.radius, frustum), c.outside) << c.center.x << "," << c.center.z;
    EXPECT_EQ(SphereOutsideFrustum(VectorMakePointFromAffine(c.center), c.radius, frustum), c.outside);
  }
  EXPECT_FALSE(BoxOutsideFrustum({-1, -1, -11}, {1, 1, -9}, frustum));
  EXPECT_TRUE(BoxOutsideFrustum({-1, -1, 9}, {1, 1, 11}, frustum));
  EXPECT_TRUE(BoxOutsideFrustum({40, -1, -11}, {42, 1, -9}, frustum));
}

TEST(Frustum, VisibleSphereRadius) {
  // From distance 2 a unit sphere subtends 30 degrees: the tangent cone cuts the centre plane at 2 tan 30.
  EXPECT_NEAR(VisibleSphereRadius(2, 1), 2 * std::tan(DegreesToRadians(30)), 1e-5);
  EXPECT_GT(VisibleSphereRadius(10, 1), 1);
}

}  // namespace
}  // namespace kv
